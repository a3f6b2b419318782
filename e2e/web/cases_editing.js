// Editing in the fields, step by step, where it is code (typing and the mouse are steps of
// the table): after each step the field's text, caret and selection as the page has them
// (selectionStart/End/Direction, in UTF-16 units), and the length field's count of the
// string field. The fields are the browser's own text inputs, so they edit as Chromium's
// do on a Linux desktop: a word move right stops at the end of the word, a double click
// takes the word without the space after it, and Ctrl+Y redoes as Ctrl+Shift+Z does.
import {checkEq, checkEventually} from './check.js';
import {withApp, clickInto, clickButton, settle, editState, utf8Length, utf8Find, STRING, LENGTH,
  WORD, RESULT, BUTTON} from './driver.js';

const typing = (text) => (app, input) => input.type(text);
const key = (name, times = 1) => (app, input) => input.press(name, times);
const into = (field) => (app, input) => clickInto(app, input, field);
const both = (...acts) => async (app, input) => {
  for (const act of acts) {
    await act(app, input);
  }
};

function clipboardHolds(expected) {
  return async (app, input) => {
    await checkEventually(() => input.clipboard(), expected, 'the clipboard\'s text');
  };
}

// One step: what it does, and the state of `field` after it (and where the focus is,
// where the step says).
function step(what, act, field, text, caret, sel = null, focus = null) {
  return {what, act, field, want: [text, caret, sel], focus};
}

async function runSteps(app, input, steps) {
  for (const s of steps) {
    await s.act(app, input);
    await settle(app);
    await checkEventually(() => editState(app, s.field), s.want,
      s.field + ' after ' + s.what + ' (text, caret, selection)');
    if (s.field === STRING) {
      await checkEventually(() => app.text(LENGTH), String(utf8Length(s.want[0])),
        LENGTH + ' after ' + s.what);
    }
    if (s.focus !== null) {
      checkEq(await app.focusName(), s.focus, 'focus after ' + s.what);
    }
  }
}

// A search for `word` in the string field's `text`: the word typed over the word field's
// text, a click on the button; then back into the string field, caret at the end.
function searched(word, text) {
  return step('a search for ' + word, async (app, input) => {
    await clickInto(app, input, WORD);
    await input.press('Control+A');
    await input.type(word);
    await checkEventually(() => app.text(WORD), word, WORD);
    await clickButton(app, input);
    await checkEventually(() => app.text(RESULT), String(utf8Find(text, word)),
      RESULT + ' after a search for ' + word + ' in ' + JSON.stringify(text));
    await clickInto(app, input, STRING);
    await input.press('End');
  }, STRING, text, text.length);
}

const composing = (preedit, committed) => (app, input) => input.compose(preedit, committed);

const SENTENCE = 'Wortsuche im String';
const PHRASE = 'Grüße aus Köln ist gut';

export function editingCases(cases) {
  cases.scenario('editing/word_moves_home_end_and_shift_selections',
    () => withApp(async (app, input) => {
      const p = PHRASE; // words 0-5, 6-9, 10-14, 15-18 and 19-22
      const end = p.length;
      await runSteps(app, input, [
        step('typing ' + p, typing(p), STRING, p, end),
        step('Ctrl+Left', key('Control+ArrowLeft'), STRING, p, 19),
        step('Ctrl+Left', key('Control+ArrowLeft'), STRING, p, 15),
        step('Ctrl+Left twice', key('Control+ArrowLeft', 2), STRING, p, 6),
        step('Ctrl+Left', key('Control+ArrowLeft'), STRING, p, 0),
        step('Ctrl+Left at the start', key('Control+ArrowLeft'), STRING, p, 0),
        // Right by words stops at each word's end.
        step('Ctrl+Right', key('Control+ArrowRight'), STRING, p, 5),
        step('Ctrl+Right', key('Control+ArrowRight'), STRING, p, 9),
        step('Ctrl+Right three times', key('Control+ArrowRight', 3), STRING, p, end),
        step('Home', key('Home'), STRING, p, 0),
        step('End', key('End'), STRING, p, end),
        step('Shift+Home', key('Shift+Home'), STRING, p, 0, [0, end]),
        step('End', key('End'), STRING, p, end),
        step('Shift+Ctrl+Left', key('Control+Shift+ArrowLeft'), STRING, p, 19, [19, end]),
        step('Shift+Ctrl+Left', key('Control+Shift+ArrowLeft'), STRING, p, 15, [15, end]),
        step('Shift+Right', key('Shift+ArrowRight'), STRING, p, 16, [16, end]),
        step('Left', key('ArrowLeft'), STRING, p, 16),
        step('Home', key('Home'), STRING, p, 0),
        step('Shift+Ctrl+Right', key('Control+Shift+ArrowRight'), STRING, p, 5, [0, 5]),
        step('Shift+End', key('Shift+End'), STRING, p, end, [0, end]),
        step('typing over the selection', typing('ok'), STRING, 'ok', 2),
      ]);
    }));

  // The page keeps the string field's text as UTF-8 in the module, change by change, from
  // the field's input events: edits at the start, in the middle and at the end, with
  // characters of each UTF-8 length (a, ä, €, U+1F600 of a surrogate pair) and a combining
  // mark, by keys, an input method, cut, paste over a selection, undo and redo; after each
  // the length field, and now and then a search, must agree with the field's text.
  cases.scenario('editing/length_and_search_follow_edits_anywhere',
    () => withApp(async (app, input) => {
      const face = '\u{1f600}';
      const mark = '\u0301';
      await runSteps(app, input, [
        step('typing', typing('a\u00e4\u20ac' + face + 'e' + mark), STRING,
          'a\u00e4\u20ac' + face + 'e' + mark, 7),
        searched(face, 'a\u00e4\u20ac' + face + 'e' + mark),
        step('Home, typing a pair', both(key('Home'), typing(face)), STRING,
          face + 'a\u00e4\u20ac' + face + 'e' + mark, 2),
        step('typing ä after it', typing('\u00e4'), STRING,
          face + '\u00e4a\u00e4\u20ac' + face + 'e' + mark, 3),
        step('Right three times, typing ß', both(key('ArrowRight', 3), typing('\u00df')),
          STRING, face + '\u00e4a\u00e4\u20ac\u00df' + face + 'e' + mark, 7),
        step('Delete (the pair after the caret)', key('Delete'), STRING,
          face + '\u00e4a\u00e4\u20ac\u00dfe' + mark, 7),
        step('Backspace twice', key('Backspace', 2), STRING,
          face + '\u00e4a\u00e4e' + mark, 5),
        step('typing € and a pair', typing('\u20ac' + face), STRING,
          face + '\u00e4a\u00e4\u20ac' + face + 'e' + mark, 8),
        searched(face, face + '\u00e4a\u00e4\u20ac' + face + 'e' + mark),
        // Backspace takes the combining mark alone.
        step('Backspace at the end', key('Backspace'), STRING,
          face + '\u00e4a\u00e4\u20ac' + face + 'e', 9),
        step('typing the mark again and x', typing(mark + 'x'), STRING,
          face + '\u00e4a\u00e4\u20ac' + face + 'e' + mark + 'x', 11),
        step('Left twice, an input method in the middle', both(key('ArrowLeft', 2),
          composing('\u306b\u307b\u3093', '\u65e5\u672c\u8a9e')), STRING,
        face + '\u00e4a\u00e4\u20ac' + face + '\u65e5\u672c\u8a9ee' + mark + 'x', 11),
        searched('\u672c', face + '\u00e4a\u00e4\u20ac' + face + '\u65e5\u672c\u8a9ee' +
          mark + 'x'),
        step('Shift+Left twice, Ctrl+X (the last character and x)',
          both(key('Shift+ArrowLeft', 2), key('Control+X')), STRING,
          face + '\u00e4a\u00e4\u20ac' + face + '\u65e5\u672c\u8a9e', 11),
        step('Home, Ctrl+V', both(key('Home'), key('Control+V')), STRING,
          'e' + mark + 'x' + face + '\u00e4a\u00e4\u20ac' + face + '\u65e5\u672c\u8a9e', 3),
        step('Right, Shift+Right twice, Ctrl+V over them',
          both(key('ArrowRight'), key('Shift+ArrowRight', 2), key('Control+V')), STRING,
          'e' + mark + 'x' + face + 'e' + mark + 'x' + '\u00e4\u20ac' + face +
            '\u65e5\u672c\u8a9e', 8),
        step('Ctrl+Z (the paste over the selection)', key('Control+Z'), STRING,
          'e' + mark + 'x' + face + '\u00e4a\u00e4\u20ac' + face + '\u65e5\u672c\u8a9e', 7,
          [5, 7]),
        step('Ctrl+Shift+Z', key('Control+Shift+Z'), STRING,
          'e' + mark + 'x' + face + 'e' + mark + 'x' + '\u00e4\u20ac' + face +
            '\u65e5\u672c\u8a9e', 8),
        searched('x\u00e4', 'e' + mark + 'x' + face + 'e' + mark + 'x' + '\u00e4\u20ac' +
          face + '\u65e5\u672c\u8a9e'),
        step('Ctrl+Z twice (both pastes)', key('Control+Z', 2), STRING,
          face + '\u00e4a\u00e4\u20ac' + face + '\u65e5\u672c\u8a9e', 0),
        step('Shift+End, typing a', both(key('Shift+End'), typing('a')), STRING, 'a', 1),
        searched(face, 'a'),
      ]);
    }));

  cases.scenario('editing/copy_cut_paste_undo_redo', () => withApp(async (app, input) => {
    const s = SENTENCE;
    const end = s.length;
    const rest = s.slice(10); // "im String"
    await runSteps(app, input, [
      step('typing ' + s, typing(s), STRING, s, end),
      step('Shift+Ctrl+Left', key('Control+Shift+ArrowLeft'), STRING, s, 13, [13, end]),
      step('Ctrl+C', both(key('Control+C'), clipboardHolds('String')), STRING, s, 13,
        [13, end]),
      step('a click into the word field', into(WORD), WORD, '', 0),
      step('Ctrl+V in the word field', key('Control+V'), WORD, 'String', 6),
      step('Ctrl+V again', key('Control+V'), WORD, 'StringString', 12),
      step('Ctrl+Z in the word field', key('Control+Z'), WORD, 'String', 6),
      // Undo is the focused field's: on the button it undoes nothing, and in the string
      // field not the word field's paste (the browser keeps one history for the page).
      step('a click on the button, Ctrl+Z', both(clickButton, key('Control+Z')), WORD,
        'String', 6, null, BUTTON),
      step('a click into the string field', into(STRING), STRING, s, end),
      step('Home, Shift+Ctrl+Right', both(key('Home'), key('Control+Shift+ArrowRight')),
        STRING, s, 9, [0, 9]),
      step('Shift+Right (the space too)', key('Shift+ArrowRight'), STRING, s, 10, [0, 10]),
      step('Ctrl+X', both(key('Control+X'), clipboardHolds(s.slice(0, 10))), STRING, rest, 0),
      step('End, Ctrl+V', both(key('End'), key('Control+V')), STRING, rest + s.slice(0, 10),
        end),
      step('Ctrl+Z (the paste)', key('Control+Z'), STRING, rest, rest.length),
      // Undoing the cut brings the text back selected.
      step('Ctrl+Z (the cut)', key('Control+Z'), STRING, s, 10, [0, 10]),
      step('Ctrl+Shift+Z (the cut again)', key('Control+Shift+Z'), STRING, rest, 0),
      step('End', key('End'), STRING, rest, rest.length),
      step('Ctrl+Y (the paste again)', key('Control+Y'), STRING, rest + s.slice(0, 10), end),
      step('Ctrl+Shift+Z with nothing left to redo', key('Control+Shift+Z'), STRING,
        rest + s.slice(0, 10), end),
      // What was typed in one go is one step of undo.
      step('Ctrl+Z three times (the paste, the cut and the typing)', key('Control+Z', 3),
        STRING, '', 0),
      step('Ctrl+Z with nothing left to undo', key('Control+Z'), STRING, '', 0, null, STRING),
      step('the word field unchanged', () => null, WORD, 'String', 6),
    ]);
  }));
}
