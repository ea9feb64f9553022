// Sums worked out from typed text: JavaScript's precedence and signs, percentages, sums said in words, and
// the numbers that only look like sums.
import './browser-stand-in.mjs';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sum } from '../../../page/src/host/written/sums.js';

// Each case is [typed, the answer's words or null for no sum]; a table fails showing every case that differs.
const said = (cases) => cases.map(([typed]) => [typed, sum(typed)?.text ?? null]);

test('arithmetic reads as JavaScript would: precedence, signs, ** to the right', () => {
  const cases = [
    ['2 + 3 * 4', '2 + 3 * 4 is 14.'],
    ['(2 + 3) * 4', '(2 + 3) * 4 is 20.'],
    ['10 - 2 - 3', '10 - 2 - 3 is 5.'],
    ['2 / 2 * 3', '2 / 2 * 3 is 3.'],
    ['8 / 2 * (2 + 2)', '8 / 2 * (2 + 2) is 16.'],
    ['2 ** 3 ** 2', '2 ** 3 ** 2 is 512.'],
    ['2*3**2', '2*3**2 is 18.'],
    ['-3 + 5', '-3 + 5 is 2.'],
    ['3 - (-2)', '3 - (-2) is 5.'],
    ['√2 * √2', '√2 * √2 is 2.'],
    ['2 * -3', '2 * -3 is -6.'],
    ['1 - - 2', '1 - - 2 is 3.'],
    ['(-2) * 3', '(-2) * 3 is -6.'],
    ['.5 + .5', '.5 + .5 is 1.'],
    ['2 * --3', null],
    // A signed base needs brackets, as in JavaScript.
    ['-2 ** 2', null],
    ['(-2) ** 2', '(-2) ** 2 is 4.'],
    ['100 / 3', '100 / 3 is 33.33 (33.333333).'],
    ['0.1 + 0.2', '0.1 + 0.2 is 0.3.'],
    ['-1 / 3', '-1 / 3 is -0.33 (-0.333333).'],
    ['what is 7 * 6?', '7 * 6 is 42.'],
    ['5 * 5 =', '5 * 5 is 25.'],
    ['12 x 7 = ?', '12 * 7 is 84.'],
    ['what\'s 6 / 4 ? !', '6 / 4 is 1.5.'],
  ];
  assert.deepEqual(said(cases), cases);
});

test('percentages, tips, discounts, money and splits', () => {
  const cases = [
    ['15% of 80', '15% of 80 is 12.'],
    ['5 % of 200', '5% of 200 is 10.'],
    ['20 percent off 50', '20% off 50 is 40.'],
    ['20% off of 80', '20% off 80 is 64.'],
    ['18% tip on $45', '18% of 45 is 8.1.'],
    ['Tip 20% on 50', '20% of 50 is 10.'],
    ['$1,500 * 2', '1500 * 2 is 3000.'],
    ['£5 plus 3 euros', '5 + 3 is 8.'],
    ['split 100 3 ways', '100 / 3 is 33.33 (33.333333).'],
    ['area of 3 by 4', '3 * 4 is 12.'],
  ];
  assert.deepEqual(said(cases), cases);
});

test('sums said in words become their signs', () => {
  const cases = [
    ['what is twenty five times four', '25 * 4 is 100.'],
    ['two hundred and five plus 5', '205 + 5 is 210.'],
    ['the sum of 2 and 3', '2 + 3 is 5.'],
    ['add up 8 and 7', '8 + 7 is 15.'],
    ['subtract 3 from 10', '10 - 3 is 7.'],
    ['10 divided by 4', '10 / 4 is 2.5.'],
    ['3 go into 12', '12 / 3 is 4.'],
    ['5 squared', '5 ** 2 is 25.'],
    ['2^10', '2 ** 10 is 1024.'],
    ['square root of 16', '√16 is 4.'],
    ['3 quarters of 100', '(3/4) * 100 is 75.'],
    ['a half of 10', '(1/2) * 10 is 5.'],
    ['5 factorial', '5! is 120.'],
    ['7 ÷ 2', '7 / 2 is 3.5.'],
    ['3 x 4', '3 * 4 is 12.'],
  ];
  assert.deepEqual(said(cases), cases);
});

test('numbers that only look like sums, and sums with no answer, are refused', () => {
  const cases = [
    '555-1234', '(555) 123-4567', '1-800-555-0199', '+44 20 7946 0958', // phone numbers
    '2024-12-05', '12/5/2024', '10/2/5',                              // dates
    '1.2.3', 'version 1.2.3 + 1',                                     // versions
    '1 / 0', '0 / 0', '5 / (2 - 2)',                                  // no answer
    '007 + 1', '2 * (3 + 4', '2 (3 + 4)', '1e3', '2.5 factorial',      // not sums as written
    '2 + 2 apples', 'the answer is 42', 'hello', '',
  ].map((typed) => [typed, null]);
  assert.deepEqual(said(cases), cases);
});

test('hostile sums: deep nesting is refused, long sums are worked out', () => {
  const nested = (n) => '('.repeat(n) + '1 + 1' + ')'.repeat(n);
  const cases = [
    [nested(50), nested(50) + ' is 2.'],
    [nested(100), null],
    [nested(5000), null],
    ['√'.repeat(30) + '1 + 1', '√'.repeat(30) + '1 + 1 is 2.'],
    ['√'.repeat(5000) + '1 + 1', null],
    ['- '.repeat(5000) + '1 + 1', null],
    ['2 ** '.repeat(5000) + '1', null],
    ['1'.repeat(5000) + '+', null],
    ['1.' + '1'.repeat(5000), null],
    ['5% of ' + '1'.repeat(10000) + 'x', null],
    ['split ' + '1 '.repeat(5000), null],
  ];
  assert.deepEqual(said(cases), cases);
  assert.equal(sum('1 + '.repeat(3000) + '1').text.slice(-9), ' is 3001.');
});

test('whole answers are exact at any size; a number too long to read is said by its size', () => {
  const cases = [
    ['123456789012345678 + 1', '123456789012345678 + 1 is 123456789012345679.'],
    ['10 to the power of 21', '10 ** 21 is 1000000000000000000000.'],
    ['2 ** 64 - 1', '2 ** 64 - 1 is 18446744073709551615.'],
    ['-(10 ** 25) / 5', '-(10 ** 25) / 5 is -2000000000000000000000000.'],
    ['170 factorial', '170! is a number too large to show: 7.257415 × 10^306 (307 digits).'],
    ['2 ** 1024', '2 ** 1024 is a number too large to show: 1.797693 × 10^308 (309 digits).'],
    ['1.5 ** 3000', '1.5 ** 3000 is a number too large to show.'],
    // Not whole: JavaScript's numbers, to two decimals, or four significant figures when smaller.
    ['7 / 2', '7 / 2 is 3.5.'],
    ['0.0000001 * 2', '0.0000001 * 2 is 0.0000002.'],
    ['1 / 3000', '1 / 3000 is 0.0003333.'],
    ['1.5 * 10 ** 21', '1.5 * 10 ** 21 is 1.5e+21.'],
  ];
  assert.deepEqual(said(cases), cases);
});

test('percentages inside sums, negative numbers, and differences that look like dates', () => {
  const cases = [
    ['5 + 20% of 50', '5 + 20% of 50 is 15.'],
    ['(100 - 10% of 100) * 2', '(100 - 10% of 100) * 2 is 180.'],
    ['50% of -10', '50% of -10 is -5.'],
    ['3 * -2', '3 * -2 is -6.'],
    ['10 + -5', '10 + -5 is 5.'],
    ['5000-1000', '5000-1000 is 4000.'],
    ['10-5-2', '10-5-2 is 3.'],
  ];
  assert.deepEqual(said(cases), cases);
});
