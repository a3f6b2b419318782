// The focus: the tab order both ways, what entering an edit by Tab or by a click selects,
// clicks on labels, and the button's default look following the focus.
import {checkEq, checkEventually, require, requireEventually} from './check.js';
import {withApp, clickInto, clickButton, tabTo, typeString, fillAll, whole, caretAtEnd,
  STRING, LENGTH, WORD, BUTTON} from './driver.js';

export function focusCases(cases, table) {
  for (const [label, backwards] of [['tab', false], ['shift_tab', true]]) {
    cases.scenario('focus/cycle/' + label, () => withApp(async (app, input) => {
      let at = STRING;
      // Twice round, so that the wrap is crossed.
      for (let i = 0; i < 2 * table.tabOrder.length; ++i) {
        at = table.nextInTabOrder(at, backwards ? -1 : 1);
        await tabTo(app, input, at, backwards);
      }
      for (const e of table.edits) {
        checkEq(e + '=' + JSON.stringify(await app.text(e)), e + '=""', 'no Tab character');
      }
    }));
  }

  // Entering an edit by Tab or Shift+Tab selects its whole text.
  for (const [label, backwards] of [['tab', false], ['shift_tab', true]]) {
    cases.forEachEdit('focus/' + label + '_selects_all', (target) =>
      withApp(async (app, input) => {
        await fillAll(app, input);
        const t = await app.text(target);
        require(t !== '', target + ' has a text');
        await clickInto(app, input, target);
        await requireEventually(() => app.selection(target), caretAtEnd(t),
          target + ' selection after the click');
        const from = table.nextInTabOrder(target, backwards ? 1 : -1);
        await tabTo(app, input, from, !backwards);
        await tabTo(app, input, target, backwards);
        await checkEventually(() => app.selection(target), whole(t), target + ' selection');
        checkEq(await app.text(target), t, target);
      }));
  }

  // A click into an edit puts the caret there and selects nothing.
  cases.forEachEdit('focus/click_does_not_select_all', (target) =>
    withApp(async (app, input) => {
      await fillAll(app, input);
      const t = await app.text(target);
      require(t !== '', target + ' has a text');
      // In by Tab first (which selects), out, then back by a click.
      for (let at = BUTTON; at !== target;) {
        at = table.nextInTabOrder(at, 1);
        await tabTo(app, input, at);
      }
      await tabTo(app, input, table.nextInTabOrder(target, 1));
      await clickInto(app, input, target);
      checkEq(await app.selection(target), caretAtEnd(t), target + ' selection');
      await tabTo(app, input, table.nextInTabOrder(target, 1));
      checkEq(await app.selection(target), caretAtEnd(t), target + ' selection after Tab');
      checkEq(await app.text(target), t, target);
    }));

  cases.scenario('focus/label_click_keeps_focus', () => withApp(async (app, input) => {
    for (const label of table.labels) {
      const c = await app.center(label);
      require(c !== null, label + ' is there');
      await input.click(c.x, c.y);
      // The Tab after the click starts from wherever the focus is.
      await input.press('Tab');
      await checkEventually(() => app.focusName(), LENGTH, 'focus after a click on ' + label +
        ' and Tab');
      await tabTo(app, input, STRING, true);
    }
  }));

  cases.scenario('focus/button_default_look_follows_focus', () => withApp(async (app, input) => {
    const look = () => app.defaultLook(BUTTON);
    checkEq(await look(), false, 'default look at the start');
    await typeString(app, input, 'abc');
    const steps = [
      [LENGTH, false, false], [WORD, false, false], [BUTTON, false, true],
      ['EdtErgebnis', false, false], [BUTTON, true, true],
    ];
    for (const [to, backwards, want] of steps) {
      await tabTo(app, input, to, backwards);
      await checkEventually(look, want, 'default look with the focus on ' + to);
    }
    await clickInto(app, input, WORD);
    await checkEventually(look, false, 'default look after a click into ' + WORD);
    await clickButton(app, input);
    await requireEventually(() => app.focusName(), BUTTON, 'focus after a click on the button');
    await checkEventually(look, true, 'default look after a click on the button');
    await clickInto(app, input, STRING);
    await checkEventually(look, false, 'default look after a click into ' + STRING);
  }));
}
