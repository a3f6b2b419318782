// The length field: the UTF-8 byte count of the string field, live on every change.
import {checkEq, check, checkEventually, require, requireEventually, out} from './check.js';
import {rowText} from './table.js';
import {withApp, clickInto, typeString, mixedTextOfUtf8Size, STRING, LENGTH} from './driver.js';

export function lengthCases(cases, table) {
  cases.scenario('length/typing_and_backspace_step_by_step', () => withApp(async (app, input) => {
    const word = 'abc';
    for (let i = 0; i < word.length; ++i) {
      await input.type(word[i]);
      await checkEventually(() => app.text(STRING), word.slice(0, i + 1), STRING);
      await checkEventually(() => app.text(LENGTH), String(i + 1), LENGTH);
    }
    for (let left = word.length; left-- > 0;) {
      await input.press('Backspace');
      await checkEventually(() => app.text(STRING), word.slice(0, left), STRING);
      await checkEventually(() => app.text(LENGTH), String(left), LENGTH);
    }
  }));

  for (const row of table.length) {
    cases.row('length/unicode/' + row.label, row, () => withApp(async (app, input) => {
      const typed = rowText(row);
      await input.type(typed);
      await checkEventually(() => app.text(STRING), typed, STRING);
      await checkEventually(() => app.text(LENGTH), String(row.bytes), LENGTH);
    }));
  }

  cases.scenario('length/typed_length_field_is_replaced_on_next_change',
    () => withApp(async (app, input) => {
      await typeString(app, input, 'abc');
      await clickInto(app, input, LENGTH);
      await input.type('99');
      await requireEventually(() => app.text(LENGTH), '399', LENGTH);
      await clickInto(app, input, STRING);
      await input.type('\u00e4');
      await checkEventually(() => app.text(STRING), 'abc\u00e4', STRING);
      await checkEventually(() => app.text(LENGTH), '5', LENGTH);
    }));

  cases.scenario('length/paste_1mib', () => withApp(async (app, input) => {
    const bytes = 1 << 20;
    const big = mixedTextOfUtf8Size(bytes);
    await input.setClipboard(big);
    require((await input.clipboard()) === big, 'the clipboard holds the text');
    const start = Date.now();
    await input.press('Control+V');
    await checkEventually(() => app.text(LENGTH), String(bytes), LENGTH);
    out('    paste of 1 MiB: length shown after ' + (Date.now() - start) + ' ms');
    const shown = await app.text(STRING);
    checkEq(shown.length, big.length, STRING + ' UTF-16 units');
    check(shown === big, STRING + ' shows the pasted text');
    await input.type('\u20ac');
    await checkEventually(() => app.text(LENGTH), String(bytes + 3), LENGTH);
  }));
}
