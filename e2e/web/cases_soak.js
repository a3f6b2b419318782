// The soak: a long seeded random sequence of what a user does, the page read back after
// every step; and a 16 MiB paste, timed for information.
import {check, checkEq, fail, require, describe, out, CaseAbort} from './check.js';
import {withApp, config, settle, clickButton, utf8Length, utf8Find, hasControlChar, STRING,
  LENGTH, WORD, RESULT, BUTTON} from './driver.js';

// splitmix64: the same numbers from the same seed (the other drivers' soak uses it too).
export class Random {
  constructor(seed) {
    this.state = BigInt.asUintN(64, BigInt(seed));
  }

  next() {
    this.state = BigInt.asUintN(64, this.state + 0x9E3779B97F4A7C15n);
    let z = this.state;
    z = BigInt.asUintN(64, (z ^ (z >> 30n)) * 0xBF58476D1CE4E5B9n);
    z = BigInt.asUintN(64, (z ^ (z >> 27n)) * 0x94D049BB133111EBn);
    return z ^ (z >> 31n);
  }

  below(n) {
    return Number(this.next() % BigInt(n));
  }

  between(lo, hi) {
    return lo + this.below(hi - lo + 1);
  }

  percent(p) {
    return this.below(100) < p;
  }
}

function soakSeed() {
  if (config.seed !== null) {
    return config.seed;
  }
  // Short enough to type again.
  return Number(new Random(Date.now() * 1000 + process.pid).next() % 1000000000000n);
}

// Steps of the soak, per engine. A step here is several round trips to the browser (each
// key, click and the clipboard is one, the settling and the read of the page two more),
// about 35 ms in Chromium over CDP and about 75 ms in Firefox over BiDi and in WebKit over
// WebDriver's HTTP: the 6000 steps of the Wine and X11 soaks would take three and a half
// minutes in Chromium, so each engine takes about a minute's worth of the same sequence.
const SOAK_STEPS_OF = {chromium: 2000, firefox: 800, webkit: 800};
const SOAK_STEPS_SHOWN = 12;
// The length of a 16 MiB paste must show within this.
const PASTE_16MIB_WAIT_MS = 180000;
// What is typed: every UTF-8 length, a combining mark and U+FFFD itself. (CDP carries
// text as UTF-8, which has no lone surrogate halves, so there are none.)
const SOAK_PIECES = ['a', 'b', 'n', ' ', 'W', 'x', '\u00E4', '\u00DF', '\u0416', '\u20AC',
  '\u65E5', '\u0301', '\uFFFD', '\u{1F600}', '\u{1D11E}', '\u{10348}', 'an', '\u00E4\u20AC'];
// A focused field longer than this (in code points) is cleared instead of typed into.
const SOAK_LONG_FIELD = 60;
const SOAK_ACTS = [['type', 22], ['backspace', 8], ['delete', 5], ['undo', 4], ['cut', 4],
  ['paste', 7], ['copy_to_word', 4], ['select', 5], ['move', 5], ['tab', 6],
  ['shift_tab', 4], ['click_field', 8], ['click_button', 6], ['space', 4], ['enter', 4]];
// They change the text of the focused edit.
const SOAK_EDITING = new Set(['type', 'backspace', 'delete', 'undo', 'cut', 'paste',
  'copy_to_word', 'space']);
const SOAK_FIELDS = {EdtStringEingabe: 'string', EdtStringZeichenZahl: 'length',
  EdtWortSuche: 'word', EdtErgebnis: 'result'};

function pick(rng) {
  let r = rng.below(SOAK_ACTS.reduce((sum, [, w]) => sum + w, 0));
  for (const [act, w] of SOAK_ACTS) {
    if (r < w) {
      return act;
    }
    r -= w;
  }
  return 'type';
}

function soakText(rng, pieces) {
  let s = '';
  for (let i = 0; i < pieces; ++i) {
    s += SOAK_PIECES[rng.below(SOAK_PIECES.length)];
  }
  return s;
}

class SoakRun {
  constructor(app, input, rng, table) {
    Object.assign(this, {app, input, rng, table});
  }

  read() {
    return this.app.evaluate((ids) => {
      const value = (id) => document.getElementById(id).value;
      const e = document.activeElement;
      return {focus: e ? e.id || e.tagName : null, string: value(ids[0]),
        length: value(ids[1]), word: value(ids[2]), result: value(ids[3])};
    }, [STRING, LENGTH, WORD, RESULT]);
  }

  async repeat(times, key, shift = false) {
    for (let i = 0; i < times; ++i) {
      await this.input.press(shift ? 'Shift+' + key : key);
    }
  }

  async selectSome() {
    const key = ['ArrowLeft', 'ArrowRight', 'Home', 'End'][this.rng.below(4)];
    const times = key.startsWith('Arrow') ? this.rng.between(1, 4) : 1;
    await this.repeat(times, key, true);
    return 'Shift+' + key + ' x' + times;
  }

  // A click anywhere along an edit, so that the caret lands inside its text as well as
  // after it.
  async clickAlong(target) {
    const c = await this.app.center(target);
    require(c !== null, target + ' is there');
    const width = c.right - c.left;
    const dx = 16 + this.rng.below(Math.max(1, Math.floor(width) - 20));
    await this.input.click(c.left + dx, c.y);
    return 'click into ' + target + ' at +' + dx;
  }

  // Sends the input of one step: [what it did, whether it pressed the button].
  async act(act, seen) {
    const {rng, input} = this;
    const at = ' in ' + seen.focus;
    const field = SOAK_FIELDS[seen.focus];
    if ((act === 'type' || act === 'paste') && field && [...seen[field]].length > SOAK_LONG_FIELD) {
      await input.press('End');
      await input.press('Shift+Home');
      await input.press('Delete');
      return ['End, Shift+Home, Delete' + at, false];
    }
    switch (act) {
      case 'type': {
        const typed = soakText(rng, rng.between(1, 4));
        await input.type(typed);
        // A space is the Space key, which presses a focused button.
        return ['type ' + describe(typed) + at, typed.includes(' ') && seen.focus === BUTTON];
      }
      case 'backspace':
      case 'delete': {
        const n = rng.between(1, 3);
        const key = act === 'backspace' ? 'Backspace' : 'Delete';
        await this.repeat(n, key);
        return [key + ' x' + n + at, false];
      }
      case 'undo':
        await input.press('Control+Z');
        return ['Ctrl+Z' + at, false];
      case 'cut': {
        let what = 'Ctrl+X' + at;
        if (rng.percent(70)) {
          what = (await this.selectSome()) + ', ' + what;
        }
        await input.press('Control+X');
        return [what, false];
      }
      case 'paste': {
        // A piece of the string (so that words are found), new text, or what the last
        // cut left on the clipboard.
        let what = '';
        const choice = rng.below(10);
        const pieces = seen.focus === WORD ? 8 : 5;
        if (choice < pieces && seen.string) {
          const start = rng.below(seen.string.length);
          const piece = seen.string.slice(start, start + rng.between(1,
            Math.min(6, seen.string.length - start)));
          await input.setClipboard(piece);
          what = 'clipboard ' + describe(piece) + ', ';
        } else if (choice < pieces + 3) {
          const piece = soakText(rng, rng.between(1, 5));
          await input.setClipboard(piece);
          what = 'clipboard ' + describe(piece) + ', ';
        }
        if (rng.percent(40)) {
          await input.press('End');
          await input.press('Shift+Home');
          what += 'End, Shift+Home';
        } else {
          what += await this.selectSome();
        }
        await input.press('Control+V');
        return [what + ', Ctrl+V' + at, false];
      }
      case 'copy_to_word': {
        const first = await this.clickAlong(STRING);
        const selected = await this.selectSome();
        await input.press('Control+C');
        const second = await this.clickAlong(WORD);
        await input.press('End');
        await input.press('Shift+Home');
        await input.press('Control+V');
        return [first + ', ' + selected + ', Ctrl+C, ' + second +
          ', End, Shift+Home, Ctrl+V', false];
      }
      case 'select':
        return [(await this.selectSome()) + at, false];
      case 'move': {
        const key = ['ArrowLeft', 'ArrowRight', 'Home', 'End'][rng.below(4)];
        await input.press(key);
        return [key + at, false];
      }
      case 'tab':
        await input.press('Tab');
        return ['Tab' + at, false];
      case 'shift_tab':
        await input.press('Shift+Tab');
        return ['Shift+Tab' + at, false];
      case 'click_field': {
        const target = this.table.edits[rng.below(this.table.edits.length)];
        return [await this.clickAlong(target), false];
      }
      case 'click_button':
        await clickButton(this.app, input);
        return ['click on ' + BUTTON, true];
      default: {
        const key = act === 'space' ? ' ' : 'Enter';
        await input.press(key);
        return [(act === 'space' ? 'Space' : 'Enter') + at, seen.focus === BUTTON];
      }
    }
  }
}

// 16 MiB of random characters of every UTF-8 length, no controls, no surrogates.
function mixedRandomText(rng, size) {
  const chars = [];
  let left = size;
  while (left > 0) {
    const n = rng.between(1, Math.min(left, 4));
    let c;
    if (n === 1) {
      c = rng.between(0x20, 0x7e);
    } else if (n === 2) {
      c = rng.between(0xa0, 0x7ff);
    } else if (n === 3) {
      c = rng.between(0x800, 0xfffd - 0x800);
      if (c >= 0xd800) {
        c += 0x800; // past the surrogates
      }
    } else {
      c = rng.between(0x10000, 0x10ffff);
    }
    chars.push(String.fromCodePoint(c));
    left -= n;
  }
  return chars.join('');
}

export function soakCases(cases, table) {
  cases.scenario('soak/random_actions', async () => {
    const seed = soakSeed();
    out('    soak: seed ' + seed + ' (again with WORTSUCHE_E2E_SEED=' + seed +
      ' or scripts/e2e-web.sh BUILD --filter soak/ --seed ' + seed + ')');
    await withApp(async (app, input) => {
      const run = new SoakRun(app, input, new Random(seed), table);
      const recent = [];
      let step = 0;
      const giveUp = (why) => {
        fail('step ' + step + ' of the soak with seed ' + seed + ': ' + why);
        out('    the last steps:');
        for (const line of recent) {
          out('      ' + line);
        }
        throw new CaseAbort();
      };
      let seen = await run.read();
      // The length field shows the program's count from the string field's first change
      // on, and after it was typed into, again from the string field's next change.
      let lengthStale = true;
      let presses = 0;
      let found = 0;
      const start = Date.now();
      const steps = SOAK_STEPS_OF[config.engine];
      for (step = 1; step <= steps; ++step) {
        const act = pick(run.rng);
        const [what, pressed] = await run.act(act, seen);
        await settle(app);
        const now = await run.read();
        // What each step did and what the page showed after it.
        recent.push(step + ': ' + what + ' -> focus ' + now.focus + ', ' + [STRING, LENGTH,
          WORD, RESULT].map((c) => describe(now[SOAK_FIELDS[c]], 40)).join(' '));
        recent.splice(0, Math.max(0, recent.length - SOAK_STEPS_SHOWN));
        if (!table.tabOrder.includes(now.focus)) {
          giveUp('the focus is on ' + now.focus);
        }
        const edited = SOAK_EDITING.has(act);
        const workedIn = (c) => edited && (c === seen.focus || c === now.focus);
        for (const c of [STRING, WORD].concat(pressed ? [] : [RESULT])) {
          const f = SOAK_FIELDS[c];
          if (now[f] !== seen[f] && !workedIn(c)) {
            giveUp(c + ' changed from ' + describe(seen[f]) + ' to ' + describe(now[f]) +
              ', with the focus on ' + seen.focus + ', then ' + now.focus);
          }
        }
        if (hasControlChar(now.string) || hasControlChar(now.word)) {
          giveUp('a control character in ' + describe(now.string) + ' or ' +
            describe(now.word));
        }
        if (now.string !== seen.string) {
          lengthStale = false;
        }
        if (workedIn(LENGTH)) {
          lengthStale = true;
        }
        if (!lengthStale && now.length !== String(utf8Length(now.string))) {
          giveUp('the length field shows ' + describe(now.length) + ' for ' +
            describe(now.string) + ', whose UTF-8 length is ' + utf8Length(now.string));
        }
        if (pressed) {
          ++presses;
          const position = utf8Find(now.string, now.word);
          found += position !== 0 ? 1 : 0;
          if (now.result !== String(position)) {
            giveUp('the result field shows ' + describe(now.result) + ' for ' +
              describe(now.word) + ' in ' + describe(now.string) + ', where it is at byte ' +
              position);
          }
        }
        seen = now;
      }
      out('    soak: ' + steps + ' steps in ' + (Date.now() - start) + ' ms, ' + presses +
        ' presses of the button, ' + found + ' of them with the word found');
      check(presses > 0 && found > 0, 'the soak pressed the button and found words');
    });
  });

  cases.scenario('soak/paste_16mib_then_close', () => withApp(async (app, input) => {
    const size = 16 << 20;
    const seed = soakSeed();
    const big = mixedRandomText(new Random(seed), size);
    await input.setClipboard(big);
    const start = Date.now();
    // The key's event returns once the page has handled the paste, and every read of the
    // page waits for it too: the wait has a deadline of its own, after which the page goes.
    const deadline = start + PASTE_16MIB_WAIT_MS;
    input.press('Control+V').catch(() => {});
    const counted = await Promise.race([
      (async () => {
        while (Date.now() < deadline) {
          if ((await app.text(LENGTH).catch(() => null)) === String(size)) {
            return true;
          }
          await new Promise((resolve) => setTimeout(resolve, 200));
        }
        return false;
      })(),
      new Promise((resolve) => setTimeout(() => resolve(false), PASTE_16MIB_WAIT_MS + 1000)),
    ]);
    out('    paste: seed ' + seed + ', ' + size + ' UTF-8 bytes in ' + [...big].length +
      ' characters, ' + (counted ? 'length shown after ' + (Date.now() - start) + ' ms'
      : 'length not shown within ' + PASTE_16MIB_WAIT_MS + ' ms'));
    if (!counted) {
      fail(LENGTH + ' did not show ' + size + ' within ' + PASTE_16MIB_WAIT_MS +
        ' ms of the paste');
      throw new CaseAbort();
    }
    const shown = await app.text(STRING);
    checkEq(shown.length, big.length, STRING + ' UTF-16 units');
    check(shown === big, STRING + ' shows the pasted text');
    // A page has no close of its own: the closest is the page going away.
    const closing = Date.now();
    await app.page.close();
    out('    close: the page went away after ' + (Date.now() - closing) + ' ms');
  }));
}
