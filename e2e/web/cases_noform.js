// The build without its form description: the prompt it shows instead of the form, and
// the exit codes of its buttons, which the page shows when the program has ended.
import {check, checkEq, checkEventually, require, out, describe, pollUntil} from './check.js';
import {App, START_WAIT_MS} from './page.js';
import {Input} from './input.js';
import {config} from './driver.js';

const NO_FORM_MESSAGE = 'Form resource TForm1 not found. For resourceless forms CreateNew ' +
  'constructor must be used. See the global variable RequireDerivedFormResource.';

async function withPrompt(body) {
  const app = await App.open(config.noform);
  try {
    let prompt = null;
    await pollUntil(async () => {
      prompt = await app.prompt();
      return prompt !== null && prompt.open;
    }, START_WAIT_MS);
    if (prompt === null) {
      out('    page: ' + describe(await app.evaluate(() => document.body.innerText)));
    }
    require(prompt !== null && prompt.open, 'the prompt shows');
    await body(app, new Input(app.page), prompt);
    checkEq(app.errors, [], 'errors the page reported');
  } finally {
    await app.close();
  }
}

async function noMainForm(app, caption) {
  checkEq(await app.evaluate(() => document.querySelectorAll('.wortsuche-form, input').length),
    0, 'forms and fields in the page');
  check((await app.evaluate(() => document.title)) !== caption,
    'document.title is not the main form\'s caption');
}

async function checkEnded(app, code) {
  await checkEventually(() => app.exitCode(), String(code), 'exit code shown');
  checkEq(await app.endedText(), 'Das Programm wurde beendet (Exit-Code ' + code + ').',
    'the page\'s last words');
  checkEq(await app.evaluate(() => document.querySelectorAll('dialog').length), 0,
    'dialogs left in the page');
}

export function noformCases(cases, table) {
  cases.scenario('noform/prompt_text_and_buttons', () => withPrompt(async (app, input, p) => {
    out('    prompt: title ' + describe(p.title) + ', message ' + describe(p.message));
    check(p.message.includes(NO_FORM_MESSAGE), describe(p.message) + ' contains the message');
    checkEq(p.buttons, ['Fortfahren', 'Abbrechen'], 'the prompt\'s buttons');
    checkEq(p.focused, 'Fortfahren', 'the focused button');
    checkEq(p.modal, true, 'the prompt is modal');
    checkEq(p.role, 'alertdialog', 'the prompt\'s role');
    check(p.title !== null && p.title !== '', 'the prompt has a title');
    await noMainForm(app, table.window.caption);
    checkEq(await app.exitCode(), null, 'exit code shown while the prompt is open');
  }));

  for (const [label, button, code] of [['click_fortfahren_exit_217', 'Fortfahren', 217],
    ['click_abbrechen_exit_0', 'Abbrechen', 0]]) {
    cases.scenario('noform/' + label, () => withPrompt(async (app, input) => {
      const at = await app.promptButton(button);
      require(at !== null, 'the prompt has ' + button);
      await input.click(at.x, at.y);
      await checkEnded(app, code);
      await noMainForm(app, table.window.caption);
    }));
  }

  cases.scenario('noform/space_on_focused_button', () => withPrompt(async (app, input, p) => {
    require(p.focused === 'Fortfahren' || p.focused === 'Abbrechen',
      'a button of the prompt has the focus (' + describe(p.focused) + ')');
    await input.press(' ');
    await checkEnded(app, p.focused === 'Fortfahren' ? 217 : 0);
    await noMainForm(app, table.window.caption);
  }));
}
