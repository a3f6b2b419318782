// Running the page for a case, and the steps the cases share (as e2e/windows/driver.cpp has them
// for the Wine driver and e2e/linux/driver.py for the Linux one).
import {App, START_WAIT_MS} from './page.js';
import {Input} from './input.js';
import {checkEq, check, require, requireEventually, checkEventually, fail, out,
  CaseAbort} from './check.js';

export const config = {
  // The web build tree's pages, set by the suite from WORTSUCHE_WEB_BUILD.
  app: null,
  noform: null,
  // The engine of the run (engines.js's name), set from WORTSUCHE_E2E_ENGINE.
  engine: 'chromium',
  table: null,
  seed: null,
  screenshot: null,
};

export const STRING = 'EdtStringEingabe';
export const LENGTH = 'EdtStringZeichenZahl';
export const WORD = 'EdtWortSuche';
export const RESULT = 'EdtErgebnis';
export const BUTTON = 'Button1';

// Opens a fresh page, waits until the program is up with the focus in the string field,
// runs `body(app, input)`, and then holds that the program still runs and that the page
// reported no script error.
export async function withApp(body, file = config.app) {
  const app = await App.open(file);
  try {
    const input = new Input(app.page);
    if (!(await checkEventually(() => app.focusName(), STRING,
      'the focus once the program is up', START_WAIT_MS))) {
      out('    page: ' + JSON.stringify(await app.evaluate(() => document.body.innerText)));
      throw new CaseAbort();
    }
    await body(app, input);
    if (!app.page.isClosed()) {
      checkEq(await app.exitCode(), null, 'exit code shown (the program must still run)');
    }
    checkEq(app.errors, [], 'errors the page reported');
  } finally {
    await app.close();
  }
}

export function utf8Length(s) {
  return Buffer.byteLength(s.toWellFormed ? s.toWellFormed() : wellFormed(s), 'utf8');
}

// A lone surrogate half becomes U+FFFD, the rule of ui/utf/utf.hpp (Buffer does the same).
function wellFormed(s) {
  return s.replace(/[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g,
    '\ufffd');
}

// The 1-based UTF-8 byte position of `word` in `text`, 0 where it is empty or absent,
// worked out on the bytes, by the encoding's own rule.
export function utf8Find(text, word) {
  const t = Buffer.from(wellFormed(text), 'utf8');
  const w = Buffer.from(wellFormed(word), 'utf8');
  if (w.length === 0) {
    return 0;
  }
  return t.indexOf(w) + 1;
}

// Characters of each UTF-8 length, a ä € U+1F600, to `bytes` bytes in all, so that
// neither a count of UTF-16 units nor one of characters comes to the byte count.
export function mixedTextOfUtf8Size(bytes) {
  const byLength = ['a', '\u00e4', '\u20ac', '\u{1f600}'];
  const parts = [];
  let left = bytes;
  const round = byLength.join('');
  while (left >= 10) {
    parts.push(round);
    left -= 10;
  }
  while (left > 0) {
    const n = Math.min(left, 4);
    parts.push(byLength[n - 1]);
    left -= n;
  }
  return parts.join('');
}

export function hasControlChar(s) {
  return [...s].some((c) => c.charCodeAt(0) < 0x20 || c.charCodeAt(0) === 0x7f);
}

export function whole(s) {
  return [0, s.length];
}

export function caretAtEnd(s) {
  return [s.length, s.length];
}

export function kindOf(name) {
  return config.table.byName.get(name).kind;
}

// A click near the right end of an edit (past a short text: the caret goes to the end),
// or at the middle of anything else; then the focus must be there.
export async function clickInto(app, input, name) {
  const c = await app.center(name);
  require(c !== null, name + ' is there');
  const x = kindOf(name) === 'edit' ? c.right - 5 : c.x;
  await input.click(x, c.y);
  await requireEventually(() => app.focusName(), name, 'focus after a click into ' + name);
}

export async function clickButton(app, input) {
  const c = await app.center(BUTTON);
  require(c !== null, BUTTON + ' is there');
  await input.click(c.x, c.y);
}

export async function typeString(app, input, typed) {
  const expected = (await app.text(STRING)) + typed;
  await input.type(typed);
  await requireEventually(() => app.text(STRING), expected, STRING);
  await requireEventually(() => app.text(LENGTH), String(utf8Length(expected)), LENGTH);
}

// From the start state: the string typed into the string field, the word into the word
// field (clicked into); the focus is left in the word field.
export async function enterInputs(app, input, string, word) {
  if (string) {
    await typeString(app, input, string);
  }
  await clickInto(app, input, WORD);
  if (word) {
    await input.type(word);
    await requireEventually(() => app.text(WORD), word, WORD);
  }
}

export async function tabTo(app, input, name, backwards = false) {
  await input.press(backwards ? 'Shift+Tab' : 'Tab');
  await requireEventually(() => app.focusName(), name,
    'focus after ' + (backwards ? 'Shift+Tab' : 'Tab'));
}

// A field's [text, caret, selection]: the selection [start, end], or null without one;
// the caret is the selection's moving end.
export function editState(app, field) {
  return app.evaluate((id) => {
    const e = document.getElementById(id);
    const caret = e.selectionDirection === 'backward' ? e.selectionStart : e.selectionEnd;
    const sel = e.selectionStart === e.selectionEnd ? null : [e.selectionStart, e.selectionEnd];
    return [e.value, caret, sel];
  }, field);
}

// Where a click puts the caret before the character at `offset`, or a point on that
// character (for double and triple clicks), in the page's coordinates: the text measured
// in the field's own font from the start of its content box, less its scrolling. The
// point on a character is a third into it: a click there puts the caret before it, and
// Chromium takes the word that follows the caret (at the very middle, the caret may go
// after the character, and a double click take the space after the word).
export function charPoint(app, field, offset, middle) {
  return app.evaluate(([id, at, mid]) => {
    const e = document.getElementById(id);
    const style = getComputedStyle(e);
    const context = document.createElement('canvas').getContext('2d');
    context.font = style.font;
    const width = (s) => context.measureText(s).width;
    const r = e.getBoundingClientRect();
    // The border as styled: Firefox's clientLeft of a themed field is 4 px more than it.
    const start = r.left + parseFloat(style.borderLeftWidth) + parseFloat(style.paddingLeft) -
      e.scrollLeft;
    const before = width(e.value.slice(0, at));
    const x = mid ? start + (2 * before + width(e.value.slice(0, at + 1))) / 3 : start + before;
    return {x, y: r.top + r.height / 2};
  }, [field, offset, middle]);
}

// Waits until the page has handled the input sent so far: a task queued behind it runs
// after the input's events (each CDP key or mouse event returns once the page took it),
// and the runtime's wake-up (a timeout of 0) has run before a second one.
export async function settle(app) {
  await app.evaluate(() => new Promise((resolve) => setTimeout(() => setTimeout(resolve, 0), 0)));
}

export {check, checkEq, fail, out};
