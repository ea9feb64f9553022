// The Actions list: every thing done is told to the screen, and in the app kept, the latest 200.
import { call } from './to-screen.js';
import { APP } from './where.js';
import { KEYS, store } from '../shared/storage.js';
import { list, now, uid } from '../shared/text.js';

export { did };

const KEEP_APP_DONE = 200;

function did(what, promptId, promptAt) {
  const ts = now();
  const entry = {
    id: uid('d'), ts: ts, text: what, prompt_id: promptId || '', prompt_ts: promptAt == null ? ts : promptAt,
  };
  call('done', entry);
  if (APP) store(KEYS.appDone, list(store(KEYS.appDone)).concat([entry]).slice(-KEEP_APP_DONE));
}
