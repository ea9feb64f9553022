// The user's name: the ways of giving it, the texts that only look like one, and how a name is kept (cut by
// characters, never inside one; any white space one space).
import './browser-stand-in.mjs';
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { forgetName, nameIs, whoAmI } from '../../../page/src/host/written/names.js';
import { KEYS, store } from '../../../page/src/shared/storage.js';
import { cleanName } from '../../../page/src/shared/text.js';

const screen = [];
globalThis.CO = new Proxy({}, { get: (_, name) => (...args) => { screen.push([name, ...args]); } });
beforeEach(() => { localStorage.clear(); screen.length = 0; });

// What giving a name did: the name kept and the Action shown, or null when it was no name.
function given(typed) {
  const a = nameIs(typed);
  const kept = store(KEYS.name);
  localStorage.clear();
  return a ? [a.done, kept] : [null, kept];
}

test('"call me …" and the other ways of giving a name keep it, with its Action', () => {
  const cases = [
    ['call me Ann', 'Ann'],
    ['call me ann marie', 'Ann Marie'],
    ['Call me Zoë', 'Zoë'],
    ['call me Zoë\tAnn', 'Zoë Ann'],
    ['my name is Jean-Luc Picard', 'Jean-Luc Picard'],
    ['my name\'s O\'Brien', 'O\'Brien'],
    ['please call me Bob, thanks', 'Bob'],
    ['call me Dr. Who', 'Dr. Who'],
    ['change my name to Sam', 'Sam'],
    ['I want to be called by Mary', 'Mary'],
    ['people call me Brad', 'Brad'],
    ['you can address me as Lizzie', 'Lizzie'],
    ['Carrie is my name', 'Carrie'],
    ['I go by Al', 'Al'],
    ['hi, I\'m John', 'John'],
    ['i am sam', 'Sam'],
    ['call me ' + 'A'.repeat(50), 'A'.repeat(40)],
    // Typed all in lower case, it gets its capital; cut by characters, no half of one is left.
    ['call me a' + '𝒜'.repeat(25), 'A' + '𝒜'.repeat(25)],
  ];
  assert.deepEqual(cases.map(([typed]) => [typed, given(typed)]),
    cases.map(([typed, name]) => [typed, [['Set your name to ' + name], name]]));
});

test('texts that only look like a name are no name, and keep nothing', () => {
  const cases = [
    'call me back', 'call me later', 'call me tomorrow', 'call me maybe', 'call me a taxi', 'call me an ambulance',
    'call me when you can', 'call me something else', 'call me 123', 'call me Ann and then open the news',
    'my name is', 'My name is not important', 'what is my name?',
    'I\'m tired', 'I am going home', 'I\'m Lost', 'call me x'.repeat(40),
  ];
  assert.deepEqual(cases.map((typed) => [typed, given(typed)]), cases.map((typed) => [typed, [null, null]]));
});

test('a name given is the name known, until it is forgotten', () => {
  assert.match(whoAmI().text, /^I don't know your name yet/);
  nameIs('call me Ann');
  assert.ok(screen.some((call) => call.includes('Ann')), 'the screen is told the name');
  assert.match(whoAmI().text, /^You're Ann\./);
  assert.deepEqual(forgetName().done, ['Forgot your name']);
  assert.match(whoAmI().text, /^I don't know your name yet/);
  assert.deepEqual(forgetName(), { text: 'I didn\'t have your name.' });
});

test('a name as kept: letters and marks, white space as one space, at most 40 characters, never half of one', () => {
  const cases = [
    ['Zoë\tAnn', 'Zoë Ann'],
    ['  Ann\n\nMarie  ', 'Ann Marie'],
    ['Ann\u00a0Lee', 'Ann Lee'],
    ['e\u0301mile', 'e\u0301mile'],
    ['<b>Ann</b>', 'bAnnb'],
    ['Ann123', 'Ann'],
    ['😀Ann\u0000', 'Ann'],
    ['a' + '𝒜'.repeat(25), 'a' + '𝒜'.repeat(25)],
    ['a' + '𝒜'.repeat(45), 'a' + '𝒜'.repeat(39)],
    ['x'.repeat(39) + ' y', 'x'.repeat(39)],
    [null, ''],
    [42, ''],
  ];
  assert.deepEqual(cases.map(([v]) => [v, cleanName(v)]), cases);
  for (let n = 0; n < 60; n++) {
    const name = cleanName('a'.repeat(n % 3) + '𝒜'.repeat(n));
    assert.ok(name.isWellFormed(), `${n} × 𝒜 left a lone surrogate`);
  }
});
