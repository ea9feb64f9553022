// Written answers that convert units.
import { digitsFor } from './numbers.js';
import { tidy, tooLong } from './slips.js';

export { conversion };

// Units, by what they measure, with their size in that measure's own unit (metre, kilogram, litre, metre
// a second, second). Temperatures have scales instead. Volumes are American, as most recipes asked for are.
const UNITS = [
  ['length', 0.001, 'millimetre', 'millimetres', 'mm|millimet(?:er|re)s?'],
  ['length', 0.01, 'centimetre', 'centimetres', 'cm|cms|centimet(?:er|re)s?'],
  ['length', 0.1, 'decimetre', 'decimetres', 'dm|decimet(?:er|re)s?'],
  ['length', 1, 'metre', 'metres', 'm|met(?:er|re)s?'],
  ['length', 1000, 'kilometre', 'kilometres', 'km|kms|kilomet(?:er|re)s?'],
  ['length', 0.0254, 'inch', 'inches', 'inch(?:es)?'],
  ['length', 0.3048, 'foot', 'feet', 'ft|foot|feet'],
  ['length', 0.9144, 'yard', 'yards', 'yds?|yards?'],
  ['length', 1609.344, 'mile', 'miles', 'mi|miles?'],
  ['weight', 1e-6, 'milligram', 'milligrams', 'mg|milligrams?'],
  ['weight', 0.001, 'gram', 'grams', 'g|grams?|grammes?'],
  ['weight', 1, 'kilogram', 'kilograms', 'kg|kgs|kilos?|kilograms?'],
  ['weight', 1000, 'tonne', 'tonnes', 'tonnes?|metric tons?'],
  ['weight', 0.028349523125, 'ounce', 'ounces', 'oz|ounces?'],
  ['weight', 0.45359237, 'pound', 'pounds', 'lbs?|pounds?'],
  ['weight', 6.35029318, 'stone', 'stone', 'st|stones?'],
  ['volume', 0.001, 'millilitre', 'millilitres', 'ml|millilit(?:er|re)s?'],
  ['volume', 1, 'litre', 'litres', 'l|lit(?:er|re)s?'],
  ['volume', 0.00492892159375, 'teaspoon', 'teaspoons', 'tsp|teaspoons?'],
  ['volume', 0.01478676478125, 'tablespoon', 'tablespoons', 'tbsp|tablespoons?'],
  ['volume', 0.0295735295625, 'fluid ounce', 'fluid ounces', 'fl oz|fluid ounces?|oz|ounces?'],
  ['volume', 0.2365882365, 'cup', 'cups', 'cups?'],
  ['volume', 0.473176473, 'pint', 'pints', 'pints?|pt'],
  ['volume', 0.946352946, 'quart', 'quarts', 'quarts?|qt'],
  ['volume', 3.785411784, 'gallon', 'gallons', 'gal|gallons?'],
  ['speed', 1, 'metre a second', 'metres a second', 'm/s|met(?:er|re)s (?:a|per) second'],
  ['speed', 1 / 3.6, 'kilometre an hour', 'kilometres an hour', 'km/h|kph|kmh|kilomet(?:er|re)s (?:an|per) hour'],
  ['speed', 0.44704, 'mile an hour', 'miles an hour', 'mph|miles (?:an|per) hour'],
  ['speed', 0.514444, 'knot', 'knots', 'knots?'],
  ['time', 1, 'second', 'seconds', 'seconds?|secs?'],
  ['time', 60, 'minute', 'minutes', 'minutes?|mins?'],
  ['time', 3600, 'hour', 'hours', 'hours?|hrs?'],
  ['time', 86400, 'day', 'days', 'days?'],
  ['time', 604800, 'week', 'weeks', 'weeks?'],
  ['time', 2629746, 'month', 'months', 'months?'],         // an average month of the Gregorian year
  ['time', 31556952, 'year', 'years', 'years?'],
  ['temperature', 'c', 'degree Celsius', 'degrees Celsius', '°c|celsius|centigrade|c'],
  ['temperature', 'f', 'degree Fahrenheit', 'degrees Fahrenheit', '°f|fahrenheit|f'],
  ['temperature', 'k', 'kelvin', 'kelvin', 'kelvins?|k'],
].map(([measure, size, one, many, names]) => ({
  measure, size, one, many, alias: names, names: new RegExp('^(?:' + names + ')$', 'i'),
}));
// Longer names first, so "fl oz" is not read as "f" and "miles per hour" not as "miles".
const UNIT_NAMES = [...new Set(UNITS.map((u) => u.alias))].sort((a, b) => b.length - a.length);
// A unit's name, maybe after a number (which may be negative or start at its point, and may say "degrees").
const UNIT_NUMBER = String.raw`(?<![\w.])(-?\d+(?:\.\d+)?|\.\d+)\s*(?:degrees?\s*)?`;
const UNIT_IN = new RegExp(String.raw`(?:${UNIT_NUMBER})?(?<![\p{L}°])(` + UNIT_NAMES.join('|') +
  String.raw`)(?![\p{L}/])`, 'giu');
// Names that are also letters or words count only after a number, or as what to convert to.
const UNIT_SHORT = /^(?:m|g|l|c|f|k|st|mi|pt|qt|oz|gal|dm)$/i;
const TO_KELVIN = { c: (v) => v + 273.15, f: (v) => (v - 32) * 5 / 9 + 273.15, k: (v) => v };
const FROM_KELVIN = { c: (v) => v - 273.15, f: (v) => (v - 273.15) * 9 / 5 + 32, k: (v) => v };
const TIMER_TALK = /\b(timer|countdown|count down|alarm|remind|wake|alert|notify|let me know|tell me in)\b/i;
// Time counted to or from a day ("how many days until next year") is a date, not a conversion.
const TIME_TO_DAY = /\b(?:until|till|til|left|before|since|ago|away|from now|this|next|last)\b/i;

function unitsIn(t) {
  const found = [];
  for (const m of t.matchAll(UNIT_IN)) {
    const before = t.slice(0, m.index + (m[0].length - m[2].length));
    const one = /\b(?:a|an|one|per)\s+$/i.test(before);
    if (UNIT_SHORT.test(m[2]) && !m[1] && !/\b(?:to|in|into|as)\s+$/i.test(before)) continue;
    found.push({ units: UNITS.filter((u) => u.names.test(m[2])), n: m[1] ? Number(m[1]) : one ? 1 : null,
      asked: /\bhow (?:many|much)\s+$/i.test(before) });
  }
  return found;
}

const roundish = (v) => (Math.abs(v) >= 100 ? Math.round(v * 100) / 100 : Number(v.toPrecision(4)));

function conversion(text) {
  if (tooLong(text)) return null;
  const found = unitsIn(digitsFor(tidy(text)).toLowerCase());
  for (let i = 0; i < found.length; i++) {
    for (let j = i + 1; j < found.length; j++) {
      const a = found[i].units.find((u) => found[j].units.some((v) => v.measure === u.measure));
      if (!a || (a.measure === 'time' && (TIMER_TALK.test(text) || TIME_TO_DAY.test(text)))) continue;
      const b = found[j].units.find((v) => v.measure === a.measure);
      if (a === b) continue;
      // "How many B in A": B is wanted; else the one with a number is converted.
      const flip = found[i].asked || (found[i].n == null && found[j].n != null);
      const [from, to, n] = flip ? [b, a, found[j].n ?? 1] : [a, b, found[i].n ?? 1];
      const v = a.measure === 'temperature' ? FROM_KELVIN[to.size](TO_KELVIN[from.size](n)) : n * from.size / to.size;
      const shown = roundish(v);
      return { text: n + ' ' + (n === 1 ? from.one : from.many) + ' ' + (n === 1 ? 'is' : 'are') + ' ' +
        shown + ' ' + (shown === 1 ? to.one : to.many) + '.' };
    }
  }
  return null;
}
