// The message box's hint: the first thing going on that it should tell, else the box's own hint.
import { call } from './to-screen.js';

export { useHints, status };

let hints = [];

// The hints in order, handed in at start-up: what each tells belongs to the part that knows it.
function useHints(list) {
  hints = list;
}

function status() {
  call('hint', hints.map((hint) => hint()).find(Boolean) || '');
}
