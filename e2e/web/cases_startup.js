// The start state: the program comes up with the focus in the string field, the edits
// empty, and typing goes to the string field.
import {checkEq, checkEventually, require} from './check.js';
import {App, START_WAIT_MS} from './page.js';
import {Input} from './input.js';
import {withApp, config, STRING, LENGTH, WORD, RESULT} from './driver.js';

export function startupCases(cases, table) {
  // Without any help from the driver: the page has the focus, and the first focus is in
  // the string field once the runtime is ready.
  cases.scenario('startup/comes_up_active_with_focus_in_string_field', async () => {
    const app = await App.open(config.app);
    try {
      await checkEventually(() => app.evaluate(() => document.hasFocus()), true,
        'document.hasFocus()', START_WAIT_MS);
      require(await checkEventually(() => app.focusName(), STRING, 'focus', START_WAIT_MS),
        'the program is up');
      await new Input(app.page, app.cdp).type('ok');
      await checkEventually(() => app.text(STRING), 'ok', STRING);
      checkEq(await app.exitCode(), null, 'exit code shown');
      checkEq(app.errors, [], 'errors the page reported');
    } finally {
      await app.close();
    }
  });

  cases.scenario('startup/edits_empty', () => withApp(async (app) => {
    for (const e of table.edits) {
      checkEq(e + '=' + JSON.stringify(await app.text(e)), e + '=""', 'text');
    }
  }));

  cases.scenario('startup/typing_goes_to_string_field_without_click',
    () => withApp(async (app, input) => {
      await input.type('Hallo');
      await checkEventually(() => app.text(STRING), 'Hallo', STRING);
      await checkEventually(() => app.text(LENGTH), '5', LENGTH);
      checkEq(await app.text(WORD), '', WORD);
      checkEq(await app.text(RESULT), '', RESULT);
    }));
}
