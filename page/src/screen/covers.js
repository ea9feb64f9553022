// What shows above the middle: a sheet, a held message's menu. The app's site view is drawn above the whole page,
// so the host is told whether any of them shows, and puts the site view aside meanwhile.
import { post } from './dom.js';
import { body } from './page.js';

export { cover };

const COVERS = ['sheet', 'holding'];
let covered = false;

// Marks the body with `name` (one of COVERS) or takes the mark off; the host hears only when that changes
// whether anything covers the middle.
function cover(name, on) {
  body.classList.toggle(name, on);
  const now = COVERS.some((c) => body.classList.contains(c));
  if (now === covered) return;
  covered = now;
  post({ type: 'covered', on: now });
}
