// Dates from a fixed today: a few days away, and the days until a holiday, a date or a weekday (Easter too).
import './browser-stand-in.mjs';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { dateOf, daysUntil } from '../../../page/src/host/written/dates.js';
import { answer } from '../../../page/src/host/written/intents.js';

globalThis.CO = new Proxy({}, { get: () => () => {} });

// Monday 10 March 2025, mid-afternoon, in the machine's own time zone.
const TODAY = new Date(2025, 2, 10, 15, 30).getTime();
const said = (f, cases) => cases.map(([typed]) => [typed, f(typed)?.text ?? null]);

test('days until a holiday, a date or a weekday: the next one from today', (t) => {
  t.mock.timers.enable({ apis: ['Date'], now: TODAY });
  const cases = [
    ['how many days until christmas', 'Christmas is in 290 days (41 weeks and 3 days): Thursday, 25 December 2025.'],
    ['days until easter', 'Easter is in 41 days (5 weeks and 6 days): Sunday, 20 April 2025.'],
    ['when is thanksgiving', 'Thanksgiving is in 262 days (37 weeks and 3 days): Thursday, 27 November 2025.'],
    ['days till new year', 'New Year\'s Day is in 297 days (42 weeks and 3 days): Thursday, 1 January 2026.'],
    ['days until st patrick\'s day', 'St Patrick\'s Day is in 7 days: Monday, 17 March 2025.'],
    ['how long until valentines', 'Valentine\'s Day is in 341 days (48 weeks and 5 days): Saturday, 14 February 2026.'],
    ['days until december 25th', '25 December is in 290 days (41 weeks and 3 days): Thursday, 25 December 2025.'],
    ['days until 4th of may', '4 May is in 55 days (7 weeks and 6 days): Sunday, 4 May 2025.'],
    ['how many days until march 10', '10 March is today: Monday, 10 March 2025.'],
    ['days until march 11', '11 March is tomorrow: Tuesday, 11 March 2025.'],
    ['days until march 9', '9 March is in 364 days (52 weeks): Monday, 9 March 2026.'],
    ['days until friday', 'Friday is in 4 days: Friday, 14 March 2025.'],
    ['days until tuesday', 'Tuesday is tomorrow: Tuesday, 11 March 2025.'],
    ['days until monday', 'Monday is in 7 days: Monday, 17 March 2025.'],
    ['how many days until my birthday', null],
    ['days until 0 march', null],
    ['days until 1 january 2030', '1 January 2030 is in 1758 days (251 weeks and 1 day): Tuesday, 1 January 2030.'],
    ['days until 1 january 2020', '1 January 2020 was 1895 days ago: Wednesday, 1 January 2020.'],
  ];
  assert.deepEqual(said(daysUntil, cases), cases);
});

test('Easter moves with the year, and a holiday late today is still today', (t) => {
  t.mock.timers.enable({ apis: ['Date'], now: TODAY });
  const easters = [[2008, '23 March'], [2011, '24 April'], [2019, '21 April'], [2024, '31 March'], [2038, '25 April'],
    [2285, '22 March']];
  for (const [year, day] of easters) {
    t.mock.timers.setTime(new Date(year, 0, 2).getTime());
    assert.match(daysUntil('days until easter').text, new RegExp(`: Sunday, ${day} ${year}\\.$`), String(year));
  }
  t.mock.timers.setTime(new Date(2025, 11, 25, 23, 59).getTime());
  assert.equal(daysUntil('days until christmas').text, 'Christmas is today: Thursday, 25 December 2025.');
  t.mock.timers.setTime(new Date(2025, 11, 26, 0, 1).getTime());
  assert.match(daysUntil('days until christmas').text, /^Christmas is in 364 days .*: Friday, 25 December 2026\.$/);
  t.mock.timers.setTime(new Date(2024, 1, 29, 10).getTime());
  assert.equal(daysUntil('days until feb 29').text, '29 February is today: Thursday, 29 February 2024.');
});

test('a day a few days away, said in digits or words', (t) => {
  t.mock.timers.enable({ apis: ['Date'], now: TODAY });
  const cases = [
    ['what is the date', 'It\'s Monday, 10 March 2025.'],
    ['what day is it tomorrow', 'Tomorrow is Tuesday, 11 March 2025.'],
    ['what was the date yesterday', 'Yesterday was Sunday, 9 March 2025.'],
    ['the day after tomorrow', 'In 2 days it\'s Wednesday, 12 March 2025.'],
    ['what is the date in 10 days', 'In 10 days it\'s Thursday, 20 March 2025.'],
    ['in ten days', 'In 10 days it\'s Thursday, 20 March 2025.'],
    ['what date is it 2 weeks from now', 'In 14 days it\'s Monday, 24 March 2025.'],
    ['in 1 day', 'Tomorrow is Tuesday, 11 March 2025.'],
    ['3 days ago', '3 days ago it was Friday, 7 March 2025.'],
    ['1 week ago', '7 days ago it was Monday, 3 March 2025.'],
    ['in 100000 days', 'In 100000 days it\'s Saturday, 24 December 2298.'],
    ['in 100001 days', null],
  ];
  assert.deepEqual(said(dateOf, cases), cases);
});

test('a day asked by its date, its name or its weekday, with or without a year, and months away', (t) => {
  t.mock.timers.enable({ apis: ['Date'], now: TODAY });
  const cases = [
    ['what day is 1 January 2030', '1 January 2030 is Tuesday, 1 January 2030.'],
    ['what day was 1 January 2000', '1 January 2000 was Saturday, 1 January 2000.'],
    ['what day of the week is 25 December', '25 December is Thursday, 25 December 2025.'],
    ['what day is christmas this year', 'Christmas 2025 is Thursday, 25 December 2025.'],
    ['what is the date next friday', 'Next Friday is Friday, 14 March 2025.'],
    ['what date was last friday', 'Last Friday was Friday, 7 March 2025.'],
    ['what day is 30 February', 'There\'s no 30 February: that month is shorter.'],
    ['what is the date a week from today', 'In 7 days it\'s Monday, 17 March 2025.'],
    ['what is the date in 1 month', 'In 1 month it\'s Thursday, 10 April 2025.'],
    ['what was the date 2 years ago', '2 years ago it was Friday, 10 March 2023.'],
  ];
  assert.deepEqual(cases.map(([typed]) => [typed, answer(typed)?.text ?? null]), cases);
});

test('a date no year has, or this year lacks, is not another day', (t) => {
  t.mock.timers.enable({ apis: ['Date'], now: TODAY });
  assert.equal(daysUntil('days until 31 february')?.text, 'There\'s no 31 February: that month is shorter.');
  assert.match(daysUntil('days until feb 29')?.text ?? 'none',
    /^29 February is in \d+ days .*: Tuesday, 29 February 2028\.$/);
  t.mock.timers.setTime(new Date(2097, 2, 1).getTime());  // 2100 is no leap year
  assert.match(daysUntil('days until feb 29')?.text ?? 'none', /: Friday, 29 February 2104\.$/);
});
