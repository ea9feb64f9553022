// What the OK of each sheet the host shows does, by the sheet's id; a sheet with no entry just closes.
import { did } from './actions.js';
import { builtInDownload } from './answerers/built-in.js';
import { connectClaude, forget } from './answerers/claude-turn.js';
import { gemmaRemove, gemmaStart } from './answerers/gemma.js';
import { modelChosen, serverChosen } from './answerers/server-connect.js';
import { modelName, server, serverForget } from './answerers/server.js';
import { HERE } from './written/here-words.js';
import { KEPT_SHEETS } from './kept/keeping.js';
import { closeSheet } from './to-screen.js';
import { earRemove, earStart } from './voice/better-ear.js';
import { startTalking } from './voice/voice.js';
import { rememberKeys } from '../shared/storage.js';
import { isObject, noop, own, str } from '../shared/text.js';

export { accountsSheet, submitSheet };

function accountsSheet() {
  return { id: 'accounts', title: 'Connect an account', ok: 'OK', text: HERE.accounts };
}

const SHEETS = {
  claude: (values) => { rememberKeys(values.remember === true); return connectClaude(str(values.key).trim()); },
  'claude-off': () => { forget(); closeSheet(); did('Disconnected Claude'); },
  server: (values) => { rememberKeys(values.remember === true); return serverChosen(values); },
  'server-model': (values) => modelChosen(values),
  'server-off': () => {
    const name = modelName(server.model);
    serverForget();
    closeSheet();
    did('Disconnected ' + name);
  },
  talk: () => { closeSheet(); startTalking(); },
  nano: () => builtInDownload(),
  gemma: () => { closeSheet(); Promise.resolve().then(() => gemmaStart(true)).catch(noop); },
  'gemma-remove': () => { closeSheet(); gemmaRemove(); },
  ear: () => { closeSheet(); Promise.resolve().then(() => earStart(true)).catch(noop); },
  'ear-remove': () => { closeSheet(); earRemove(); },
  ...KEPT_SHEETS,
};

function submitSheet(form, values) {
  if (own(SHEETS, form)) SHEETS[form](isObject(values) ? values : {});
  else closeSheet();
}

