// Where a key given in a browser tab is kept: the words and the box the connecting sheets show for it (the keeping is
// shared/storage.js's). The app keeps keys in the desktop's keyring and asks nothing.
import { APP } from './where.js';
import { REMEMBER } from '../shared/storage.js';

export { rememberWords, rememberField };

const rememberWords = () => (APP ? [] : [REMEMBER.words]);
const rememberField = () => (APP ? [] : [{ name: 'remember', label: REMEMBER.label, type: 'checkbox', value: false }]);
