// The search: the button (by a click, Space or Enter) shows the word's 1-based UTF-8 byte
// position in the string, 0 when it is not there; one case per row of the table's search
// group (its scenarios are steps of the table).
import {checkEq, checkEventually} from './check.js';
import {withApp, enterInputs, clickButton, tabTo, STRING, WORD, RESULT, BUTTON} from
  './driver.js';

export function searchCases(cases, table) {
  for (const row of table.search) {
    cases.row('search/click/' + row.label, row, () => withApp(async (app, input) => {
      await enterInputs(app, input, row.string, row.word);
      await clickButton(app, input);
      await checkEventually(() => app.text(RESULT), row.expected, RESULT);
      // The inputs stay as they were.
      checkEq(await app.text(STRING), row.string, STRING);
      checkEq(await app.text(WORD), row.word, WORD);
    }));
  }
  // Keys on the focused button, for the rows marked "keyboard".
  for (const [trigger, key] of [['space', ' '], ['enter', 'Enter']]) {
    for (const row of table.search.filter((r) => r.keyboard)) {
      cases.row('search/' + trigger + '/' + row.label, row, () => withApp(async (app, input) => {
        await enterInputs(app, input, row.string, row.word);
        await tabTo(app, input, BUTTON);
        await input.press(key);
        await checkEventually(() => app.text(RESULT), row.expected, RESULT);
        checkEq(await app.focusName(), BUTTON, 'focus');
        checkEq(await app.text(WORD), row.word, WORD);
      }));
    }
  }
}
