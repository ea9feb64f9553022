// Written answers that toss a coin or roll dice.
import { digitsFor } from './numbers.js';
import { aOrAn, pick, tooLong } from './slips.js';
import { clamp } from '../../shared/text.js';

export { coin, dice };

// A coin: heads or tails, and whether the side called came up.
function coin(text) {
  const side = pick(['Heads', 'Tails']);
  const called = /\b(heads|tails)\b/i.exec(text.replace(/\bheads or tails\b/gi, ''));
  const verdict = !called ? ''
    : called[1].toLowerCase() === side.toLowerCase() ? ' You called it.' : ' Not your call this time.';
  return { text: side + '.' + verdict };
}

// Dice: one or more, of any number of sides (six unless said), or a number between two others.
const DICE_MAX = 10;

function dice(text) {
  if (tooLong(text)) return null;
  const t = digitsFor(text).toLowerCase();
  const range = /\b(?:between|from)\s+(-?\d+)\s+(?:and|to)\s+(-?\d+)/.exec(t);
  if (range) {
    const [lo, hi] = [Number(range[1]), Number(range[2])].sort((a, b) => a - b);
    if (hi - lo > 1e12) return null;
    const n = lo + Math.floor(Math.random() * (hi - lo + 1));
    return { text: 'You rolled ' + n + ' (a number from ' + lo + ' to ' + hi + ').' };
  }
  const said = /\b(\d+)[\s-]*sided\b|\bd(\d+)\b|\bwith\s+(\d+)\s+(?:sides|faces)\b/.exec(t);
  const sides = said ? Number(said[1] || said[2] || said[3]) : 6;
  if (sides < 2 || sides > 1000) {
    return { text: 'A die needs between 2 and 1000 sides. Say “roll a die” for a six-sided one.' };
  }
  const many = /\b(\d+)\s+(?:dice|die)\b/.exec(t);
  const count = clamp(many ? Number(many[1]) : 1, 1, DICE_MAX);
  const rolls = Array.from({ length: count }, () => 1 + Math.floor(Math.random() * sides));
  if (count === 1) {
    return { text: 'You rolled ' + aOrAn(rolls[0]) + ' ' + rolls[0] +
      ' (' + aOrAn(sides) + ' ' + sides + '-sided die).' };
  }
  return { text: 'You rolled ' + rolls.slice(0, -1).join(', ') + ' and ' + rolls.at(-1) + ': ' +
    rolls.reduce((a, b) => a + b, 0) + ' in all (' + count + ' dice of ' + sides + ' sides).' };
}
