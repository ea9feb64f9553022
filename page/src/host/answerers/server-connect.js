// Connecting a model server: its address and key, a model from its list, and one tiny request.
import { did } from '../actions.js';
import { parseUrl } from '../addresses.js';
import { bodyText, claudeOn } from './claude.js';
import {
  LIST_MS, SERVER_ADDRESS, TEST_MS, answersAt, connecting, keepServer, modelName, noCreditWords, originWords, server,
  serverCall, serverError, serverHost, serverOn,
} from './server.js';
import { HERE } from '../written/here-words.js';
import { rememberField, rememberWords } from '../remembering.js';
import { patient, retrying } from './streaming.js';
import { call, closeSheet } from '../to-screen.js';
import { isObject, noop, str } from '../../shared/text.js';

export { serverButton, serverChosen, modelChosen };

// Connecting: the address (and key), then a model from the server's own list, then one tiny request.
// Only a server that answered it is kept; until then nothing is stored.
function serverForm(error, address, key) {
  call('accountForm', {
    id: 'server',
    title: 'Connect a model server',
    ok: 'Next',
    text: [
      'Answers can come from a model you run yourself: any server with an OpenAI-compatible API, ' +
        'on this computer, on your network, or hosted.',
      'A key is only needed when the server asks for one. It stays ' + HERE.keptIn +
        ' and goes only to that server.',
      ...rememberWords(),
    ],
    fields: [
      { name: 'address', label: 'Server address', type: 'text', value: str(address) },
      { name: 'key', label: 'Key (if it needs one)', type: 'password', value: str(key) },
      ...rememberField(),
    ],
    error: str(error),
  });
}

function modelForm(error) {
  const p = server.pending;
  const n = p.models.length;
  call('accountForm', {
    id: 'server-model',
    title: 'Choose a model',
    ok: 'Connect',
    text: [
      'The server at ' + serverHost(p.address) + ' has ' + (n === 1 ? 'one model' : n + ' models') +
        '. The one you choose answers here.',
    ],
    fields: [{ name: 'model', label: 'Model', type: 'select', options: p.models, value: p.model || p.models[0] }],
    error: str(error),
  });
}

function serverOffForm() {
  call('accountForm', {
    id: 'server-off',
    title: 'A model server is connected',
    ok: 'Disconnect',
    text: [
      'What you type goes to ' + modelName(server.model) + ', on your server at ' + serverHost(server.address) +
        (claudeOn() ? ", whenever Claude isn't connected." : '.'),
      'Disconnecting removes its address and key from ' + HERE.keptAt + '.',
    ],
  });
}

function serverButton() {
  if (serverOn()) serverOffForm();
  else serverForm('', SERVER_ADDRESS, '');
}

// The address as typed, "http://" added when it names no scheme; the API lives under its path.
function serverAddress(typed) {
  const t = str(typed).trim();
  const u = parseUrl(/^[a-z][a-z\d+.-]*:\/\//i.test(t) ? t : 'http://' + t);
  if (!u || !u.hostname) return { error: "That isn't a server's address: type it like " + SERVER_ADDRESS + '.' };
  if (u.username || u.password) return { error: 'Put the key in its own field, not in the address.' };
  return { address: u.origin + u.pathname.replace(/\/+$/, '') };
}

// Why a request never got an answer the page may read: it took too long; the server answered a request
// the page cannot read (it refuses this page's origin); or nothing answered at all.
async function unreachable(e, address, ms) {
  const host = serverHost(address);
  if (e.late) return tooSlow(host, ms);
  if (!await answersAt(address)) {
    return 'Nothing answered at ' + address + '. Is the server running, and is that its address?';
  }
  return originWords(host);
}

const unauthorised = (e, host, key) =>
  'The server at ' + host + (key ? " didn't accept that key (" : ' wants a key (') + e.message + ').';

const tooSlow = (host, ms) => 'The server at ' + host + " didn't answer within " + ms / 1000 + ' seconds.';

// A request of connecting, given up after `ms`: { response, body } once answered, else { error } in words.
async function connectCall(address, key, path, init, ms) {
  const watch = patient(ms);
  try {
    const response = await serverCall(address, key, path, init, watch);
    const body = await bodyText(response);
    return watch.late ? { error: tooSlow(serverHost(address), ms) } : { response: response, body: body };
  } catch (e) {
    return { error: await unreachable(e, address, ms) };
  } finally {
    watch.stop();
  }
}

// The server's models: the ids of the API's list, in its order.
async function serverModels(address, key) {
  const host = serverHost(address);
  const { response, body, error } = await connectCall(address, key, '/models', { method: 'GET' }, LIST_MS);
  if (error) return { error: error };
  if (!response.ok) {
    const e = serverError(response.status, body, key);
    if (e.status === 401 || e.status === 403) return { error: unauthorised(e, host, key) };
    if (e.status === 404) {
      return { error: 'The server at ' + host + ' has no list of models at ' + address + '/models (' + e.message +
        '). Such addresses often end in /v1.' };
    }
    return { error: 'The server at ' + host + ' said: ' + e.message };
  }
  let list = null;
  try { list = JSON.parse(body).data; } catch (e) { /* not a list */ }
  if (!Array.isArray(list)) {
    return { error: 'The server at ' + host + " answered, but not with a list of models: is that its API's address? " +
      'Such addresses often end in /v1.' };
  }
  const ids = Array.from(new Set(list.map((m) => str(isObject(m) ? m.id : m)).filter(Boolean)));
  return ids.length ? { models: ids }
    : { error: 'The server at ' + host + ' has no models yet. Add one to it, and try again.' };
}

async function serverChosen(values) {
  const typed = str(values.address);
  const key = str(values.key).trim();
  const a = serverAddress(typed);
  if (a.error) return serverForm(a.error, typed, key);
  const pending = { address: a.address, key: key, models: [], model: '', limit: 'max_tokens' };
  connecting(pending);
  const listed = await serverModels(a.address, key);
  if (server.pending !== pending) return;    // cancelled, or started again, meanwhile
  if (listed.error) {
    connecting(null);
    return serverForm(listed.error, typed, key);
  }
  pending.models = listed.models;
  modelForm('');
}

// The test request: one word asked of the model chosen, not streamed, without tools, its length limit
// under the name the server's API wants (asked again under the other when refused, as turns are). Resolves
// with { error } in words, none once the model answered; fails with the server's refusal.
async function testRequest(p) {
  const { response, body, error } = await connectCall(p.address, p.key, '/chat/completions', {
    method: 'POST',
    body: JSON.stringify({ model: p.model, messages: [{ role: 'user', content: 'Hi' }], [p.limit]: 1 }),
  }, TEST_MS);
  if (error || response.ok) return { error: error };
  throw serverError(response.status, body, p.key);
}

// A refused key sends the user back to the sheet with the key.
async function testModel(p) {
  const host = serverHost(p.address);
  try {
    return await retrying(() => testRequest(p),
      [{ when: (e) => e.limitName && e.limitName !== p.limit, change: (e) => { p.limit = e.limitName; } }], noop);
  } catch (e) {
    return testRefused(e, host, p);
  }
}

function testRefused(e, host, p) {
  if (e.status === 401 || e.status === 403) return { error: unauthorised(e, host, p.key), again: true };
  if (e.status === 404) {
    return { error: 'The server at ' + host + ' has no model called “' + p.model + '” (' + e.message + ').' };
  }
  if (e.noCredit) return { error: noCreditWords(e.message), again: true };
  return { error: 'The server at ' + host + ' said: ' + e.message };
}

async function modelChosen(values) {
  const p = server.pending;
  if (!p) return closeSheet();
  const model = str(values.model);
  if (!p.models.includes(model)) return modelForm("Choose one of the server's models.");
  p.model = model;
  const tried = await testModel(p);
  if (server.pending !== p) return;
  if (!tried.error) return serverConnected(p);
  if (tried.again) serverForm(tried.error, p.address, p.key);
  else modelForm(tried.error);
}

function serverConnected(p) {
  keepServer(p);
  closeSheet();
  did('Connected ' + modelName(p.model) + ' (' + serverHost(p.address) + ')');
}
