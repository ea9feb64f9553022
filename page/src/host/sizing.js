// The text size of the screen and of every page the host writes. It follows the screen, not the window.
import { call } from './to-screen.js';
import { SHELL } from './where.js';
import { KEYS, store } from '../shared/storage.js';
import { clamp } from '../shared/text.js';

export { measure, keepScale, sizing, baseSize, sizeAt, deviceWord };

const TOUCH_ONLY = window.matchMedia ? window.matchMedia('(hover: none) and (pointer: coarse)') : { matches: false };
const sizing = { scale: 1, size: 20, column: 600 };

function screenSize() {
  const s = window.screen || {};
  const w = s.width || window.innerWidth;
  const h = s.height || window.innerHeight;
  return { w: w, h: h, across: Math.min(w, h), avail: s.availHeight || h };
}

const isPhone = () => TOUCH_ONLY.matches && screenSize().across < 600;
const scaleKey = () => (isPhone() ? KEYS.phoneScale : KEYS.scale);

function baseSize() {
  if (SHELL && SHELL.textPx) return SHELL.textPx;
  const s = screenSize();
  if (isPhone()) return clamp(s.across / 18, 16, 24);
  if (TOUCH_ONLY.matches) return clamp(s.across / 46, 16, 20);
  return Math.max(15, Math.min(26, s.w * 0.0125, (s.avail - 90) * 0.022));
}

// Phones zoom in on a box whose text is under 16 px, so a touch-only device never goes below it.
function sizeAt(k) {
  const size = baseSize() * k;
  return TOUCH_ONLY.matches ? Math.max(16, size) : size;
}

function readScale() {
  const kept = store(scaleKey());
  return typeof kept === 'number' && Number.isFinite(kept) ? clamp(kept, 0.6, 2.2) : 1;
}

const deviceWord = () => (isPhone() ? 'phone' : 'device');

// The sizes now, from the scale kept: the text size, and the column's width within the window. The screen is told.
function measure() {
  sizing.scale = readScale();
  sizing.size = sizeAt(sizing.scale);
  const margin = (isPhone() ? 1.54 : 2) * sizing.size;
  sizing.column = Math.round(Math.min(30 * sizing.size, window.innerWidth - margin));
  call('layout', Math.round(sizing.size * 10) / 10, sizing.column);
}

function keepScale(s) {
  sizing.scale = clamp(s, 0.6, 2.2);
  store(scaleKey(), sizing.scale);
}
