// A picture of the page with a finished search: a string typed, a word, the button
// clicked and the result shown.
import {App} from './page.js';
import {Input} from './input.js';
import {config, enterInputs, clickButton, RESULT, STRING} from './driver.js';
import {beginCase, caseFailures, requireEventually, out} from './check.js';

export async function takeScreenshot(path) {
  beginCase();
  const app = await App.open(config.app);
  try {
    const input = new Input(app.page);
    await requireEventually(() => app.focusName(), STRING, 'focus', 20000);
    await enterInputs(app, input, 'Wortsuche im String', 'im');
    await clickButton(app, input);
    await requireEventually(() => app.text(RESULT), '11', RESULT);
    await app.screenshot(path);
    out('    screenshot: ' + path);
  } catch (e) {
    throw new Error(caseFailures().concat([String(e)]).join('\n'));
  } finally {
    await app.close();
  }
}
