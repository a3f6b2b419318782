// The search: the button (by a click, Space or Enter) shows the word's 1-based UTF-8 byte
// position in the string, 0 when it is not there.
import {checkEq, checkEventually, requireEventually} from './check.js';
import {withApp, enterInputs, clickButton, clickInto, tabTo, STRING, LENGTH, WORD, RESULT,
  BUTTON} from './driver.js';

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

  cases.scenario('search/second_click_shows_the_same', () => withApp(async (app, input) => {
    await enterInputs(app, input, 'Wortsuche im String', 'im');
    await clickButton(app, input);
    await checkEventually(() => app.text(RESULT), '11', RESULT);
    await clickButton(app, input);
    // Neither cleared, appended to nor changed; the Tab after it proves the click was
    // handled before the read.
    await tabTo(app, input, RESULT);
    checkEq(await app.text(RESULT), '11', RESULT);
  }));

  cases.scenario('search/result_unchanged_until_next_click', () => withApp(async (app, input) => {
    await enterInputs(app, input, 'Wortsuche im String', 'im');
    await clickButton(app, input);
    await requireEventually(() => app.text(RESULT), '11', RESULT);
    await clickInto(app, input, STRING);
    await input.press('Home');
    await input.type('ab');
    await requireEventually(() => app.text(STRING), 'abWortsuche im String', STRING);
    await requireEventually(() => app.text(LENGTH), '21', LENGTH);
    checkEq(await app.text(RESULT), '11', RESULT);
    await clickInto(app, input, WORD);
    await input.type('x');
    await requireEventually(() => app.text(WORD), 'imx', WORD);
    checkEq(await app.text(RESULT), '11', RESULT);
    await clickButton(app, input);
    await checkEventually(() => app.text(RESULT), '0', RESULT);
  }));

  cases.scenario('search/enter_on_button_does_not_search_on_press',
    () => withApp(async (app, input) => {
      await enterInputs(app, input, 'banana', 'an');
      await tabTo(app, input, BUTTON);
      await input.down('Enter');
      // Tab moves on while Enter is held: by then the press was handled.
      await tabTo(app, input, RESULT);
      checkEq(await app.text(RESULT), '', RESULT);
      await input.up('Enter');
      await tabTo(app, input, BUTTON, true);
      await input.press('Enter');
      await checkEventually(() => app.text(RESULT), '2', RESULT);
    }));

  cases.scenario('search/enter_pressed_in_edit_released_on_button_does_not_count',
    () => withApp(async (app, input) => {
      await enterInputs(app, input, 'banana', 'an');
      await input.down('Enter');
      await tabTo(app, input, BUTTON);
      await input.up('Enter');
      // Right moves on to the result field: by then the release was handled.
      await input.press('ArrowRight');
      await requireEventually(() => app.focusName(), RESULT, 'focus after Right');
      checkEq(await app.text(RESULT), '', RESULT);
      await clickButton(app, input);
      await checkEventually(() => app.text(RESULT), '2', RESULT);
    }));
}
