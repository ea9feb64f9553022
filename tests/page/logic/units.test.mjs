// Conversions between units: lengths, weights, volumes, speeds, times and temperatures, and the short
// names that are also letters.
import './browser-stand-in.mjs';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { conversion } from '../../../page/src/host/written/units.js';

const said = (cases) => cases.map(([typed]) => [typed, conversion(typed)?.text ?? null]);

test('a number and two units of one measure convert, either way round', () => {
  const cases = [
    ['convert 10 km to miles', '10 kilometres are 6.214 miles.'],
    ['5 miles in km', '5 miles are 8.047 kilometres.'],
    ['how many feet in a mile', '1 mile is 5280 feet.'],
    ['how many cm in an inch', '1 inch is 2.54 centimetres.'],
    ['one mile in feet', '1 mile is 5280 feet.'],
    ['five kilometres in miles', '5 kilometres are 3.107 miles.'],
    ['.5 kg to g', '0.5 kilograms are 500 grams.'],
    ['10 kg in lbs', '10 kilograms are 22.05 pounds.'],
    ['5 stone to pounds', '5 stone are 70 pounds.'],
    ['12 oz to grams', '12 ounces are 340.19 grams.'],
    ['8 fl oz to ml', '8 fluid ounces are 236.59 millilitres.'],
    ['2 tbsp to tsp', '2 tablespoons are 6 teaspoons.'],
    ['1 l to gallons', '1 litre is 0.2642 gallons.'],
    ['60 mph in km/h', '60 miles an hour are 96.56 kilometres an hour.'],
    ['10 m/s in mph', '10 metres a second are 22.37 miles an hour.'],
    ['90 minutes in hours', '90 minutes are 1.5 hours.'],
    ['how many seconds in a day', '1 day is 86400 seconds.'],
    ['1000000000 mm to km', '1000000000 millimetres are 1000 kilometres.'],
  ];
  assert.deepEqual(said(cases), cases);
});

test('temperatures convert on their scales, below zero too', () => {
  const cases = [
    ['100 f to c', '100 degrees Fahrenheit are 37.78 degrees Celsius.'],
    ['100°F in celsius', '100 degrees Fahrenheit are 37.78 degrees Celsius.'],
    ['0 c in f', '0 degrees Celsius are 32 degrees Fahrenheit.'],
    ['-40 c to f', '-40 degrees Celsius are -40 degrees Fahrenheit.'],
    ['32 degrees fahrenheit to celsius', '32 degrees Fahrenheit are 0 degrees Celsius.'],
    ['300 k to c', '300 kelvin are 26.85 degrees Celsius.'],
  ];
  assert.deepEqual(said(cases), cases);
});

test('short names that are letters or words count only after a number, or as what to convert to', () => {
  const cases = [
    ['what is 1 m in feet', '1 metre is 3.281 feet.'],
    ['1 st in kg', '1 stone is 6.35 kilograms.'],
    ['m to ft', null],
    ['c to f', null],
    ['convert m to g', null],
    ['I like g and c', null],
    ['mi amigo es fuerte', null],
  ];
  assert.deepEqual(said(cases), cases);
});

test('no conversion: one unit, different measures, or time counted for a timer or to a day', () => {
  const cases = [
    '10 km', '10 kg to celsius', 'set a timer for 5 minutes', 'remind me in 10 minutes',
    'how many minutes until christmas', 'how many days since 1990', 'x'.repeat(400) + ' 10 km in miles',
  ].map((typed) => [typed, null]);
  assert.deepEqual(said(cases), cases);
});
