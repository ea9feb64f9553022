// The kept conversation in the app: the native half's SQLite file in the user's data folder, through the
// bridge, so it is the same whatever port the page came from. The same calls as the browser's store.
import { APP } from '../where.js';

export { appStore };

function appStore() {
  const app = (command, args) => APP.app(command, args || {});
  return {
    open: () => app('history_open'),
    put: (item) => app('history_put', { item: item }),
    between: (from, to, limit) => app('history_between', { from: from, to: to, limit: limit }),
    lastBefore: (before) => app('history_last', { before: before }),
    find: (query, limit) => app('history_find', { query: query, limit: limit }),
    // `aside`: the conversations once set aside as damaged go too.
    forget: (from, to, aside) => app('history_forget', { from: from, to: to, aside: !!aside }),
    setKeep: (keep) => app('history_keep', { keep: keep }),
  };
}
