// Stands in for the app's bridge (window.shellBridge), so the page's modules load as they do in the app. Import it
// before any page module; each call goes to `bridge.answer(command, args)`, which never answers unless told to.
export const bridge = { calls: [], answer: () => new Promise(() => {}) };
globalThis.shellBridge = { invoke: (command, args) => { bridge.calls.push([command, args]); return bridge.answer(command, args); } };
