// Keys that are no text: the arrow keys on the button, one case per row of the table's
// arrow group (its scenarios are steps of the table).
import {checkEq, checkEventually} from './check.js';
import {withApp, enterInputs, tabTo, RESULT, BUTTON} from './driver.js';

const ARROW_KEYS = {Left: 'ArrowLeft', Up: 'ArrowUp', Right: 'ArrowRight', Down: 'ArrowDown'};

export function keyCases(cases, table) {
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
}
