// The computer's own files, found by name by the native half (app only). Its answer is the list of hits, or,
// when a folder it should have looked in could not be read, the hits with a sentence saying which and why.
import { APP } from './where.js';
import { isObject, list, str } from '../shared/text.js';

export { searchFiles };

function searchFiles(query) {
  return APP.app('search_files', { query: query }).then((answer) => {
    const partial = isObject(answer);
    const hits = list(partial ? answer.hits : answer).filter(isObject);
    return { hits: hits, note: partial ? str(answer.note) : '' };
  });
}
