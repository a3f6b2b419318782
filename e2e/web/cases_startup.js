// The start: the program comes up with the focus in the string field, without any help
// from the driver (the other start cases are steps of the table).
import {checkEq, checkEventually, require} from './check.js';
import {App, START_WAIT_MS} from './page.js';
import {Input} from './input.js';
import {config, STRING} from './driver.js';

export function startupCases(cases) {
  // Without any help from the driver: the page has the focus, and the first focus is in
  // the string field once the runtime is ready.
  cases.scenario('startup/comes_up_active_with_focus_in_string_field', async () => {
    const app = await App.open(config.app);
    try {
      await checkEventually(() => app.evaluate(() => document.hasFocus()), true,
        'document.hasFocus()', START_WAIT_MS);
      require(await checkEventually(() => app.focusName(), STRING, 'focus', START_WAIT_MS),
        'the program is up');
      await new Input(app.page).type('ok');
      await checkEventually(() => app.text(STRING), 'ok', STRING);
      checkEq(await app.exitCode(), null, 'exit code shown');
      checkEq(app.errors, [], 'errors the page reported');
    } finally {
      await app.close();
    }
  });
}
