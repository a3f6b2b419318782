// Keys that are no text: Enter and Escape in the edits, arrow keys on the button, and no
// control character ending up in an edit.
import {check, checkEq, checkEventually, require, requireEq, requireEventually} from './check.js';
import {withApp, enterInputs, clickInto, clickButton, tabTo, typeString, fillAll, whole,
  caretAtEnd, hasControlChar, settle, STRING, LENGTH, WORD, RESULT, BUTTON} from './driver.js';

const ARROW_KEYS = {Left: 'ArrowLeft', Up: 'ArrowUp', Right: 'ArrowRight', Down: 'ArrowDown'};

export function keyCases(cases, table) {
  // Enter in an edit: no character, no search, and the whole text selected after it.
  cases.forEachEdit('keys/enter_in_edit', (target) => withApp(async (app, input) => {
    await enterInputs(app, input, 'banana', 'an');
    let wantResult = '';
    if (target === RESULT) {
      // A result that a new search would change.
      await clickButton(app, input);
      await requireEventually(() => app.text(RESULT), '2', RESULT);
      await clickInto(app, input, STRING);
      await input.press('Home');
      await input.type('x');
      await requireEventually(() => app.text(LENGTH), '7', LENGTH);
      wantResult = '2';
    }
    if (target === LENGTH) {
      await clickInto(app, input, target);
      await input.type('1');
      await requireEventually(() => app.text(target), '61', target);
    }
    await clickInto(app, input, target);
    const before = await app.text(target);
    require(before !== '', target + ' has a text');
    requireEq(await app.selection(target), caretAtEnd(before), target + ' selection');
    await input.press('Enter');
    await checkEventually(() => app.selection(target), whole(before),
      target + ' selection after Enter');
    checkEq(await app.text(target), before, target);
    checkEq(await app.text(RESULT), wantResult, RESULT);
    checkEq(await app.focusName(), target, 'focus');
    checkEq(await app.exitCode(), null, 'exit code shown');
    if (target !== RESULT) {
      await clickButton(app, input);
      await checkEventually(() => app.text(RESULT), '2', RESULT);
    }
  }));

  // Escape in an edit changes nothing and leaves the program running.
  cases.forEachEdit('keys/escape_in_edit', (target) => withApp(async (app, input) => {
    await fillAll(app, input);
    await clickInto(app, input, target);
    const before = await app.text(target);
    const selection = await app.selection(target);
    await input.press('Escape');
    // The Tab after Escape proves Escape was handled.
    await tabTo(app, input, table.nextInTabOrder(target, 1));
    checkEq(await app.exitCode(), null, 'exit code shown');
    check((await app.layout()) !== null, 'the form is still there');
    checkEq(await app.text(target), before, target);
    checkEq(await app.selection(target), selection, target + ' selection');
    checkEq(await app.text(RESULT), '11', RESULT);
  }));

  // Arrow keys on the button move the focus along the tab order.
  for (const row of table.arrows) {
    cases.row('keys/arrow_on_button/' + row.label, row, () => withApp(async (app, input) => {
      await enterInputs(app, input, 'banana', 'an');
      await tabTo(app, input, BUTTON);
      await input.press(ARROW_KEYS[row.key]);
      await checkEventually(() => app.focusName(), row.to, 'focus after ' + row.key);
      // An arrow is no click.
      checkEq(await app.text(RESULT), '', RESULT);
      await checkEventually(() => app.defaultLook(BUTTON), false, 'default look');
    }));
  }

  cases.scenario('keys/no_control_character_reaches_an_edit', () => withApp(async (app, input) => {
    await typeString(app, input, 'ab');
    let at = STRING;
    for (let i = 0; i < 2 * table.tabOrder.length; ++i) {
      await input.press('Enter');
      await input.press('Escape');
      at = table.nextInTabOrder(at, 1);
      await tabTo(app, input, at);
    }
    await settle(app);
    for (const e of table.edits) {
      const t = await app.text(e);
      checkEq(e + ' has control char ' + hasControlChar(t), e + ' has control char false',
        e + ' ' + JSON.stringify(t));
    }
    checkEq(await app.text(STRING), 'ab', STRING);
    checkEq(await app.text(LENGTH), '2', LENGTH);
    checkEq(await app.text(WORD), '', WORD);
    // Enter on the button searched for the empty word.
    checkEq(await app.text(RESULT), '0', RESULT);
  }));
}
