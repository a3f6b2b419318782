// The error prompt of a handler's exception on the web backend, in a real Chromium: the page
// of ui_process_fixture, whose buttons raise exceptions. The prompt cannot block there; it
// must keep the form from all input until it is answered, and its answer must act as a
// message box's would.
//
//   WORTSUCHE_FIXTURE_PAGE=build/web-tests/tests/ui/ui_process_fixture.html \
//       node --test tests/ui/prompt_in_browser_test.mjs

import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';

const require = createRequire(new URL('../../e2e/web/package.json', import.meta.url));
const { chromium } = require('playwright-core');

const page = process.env.WORTSUCHE_FIXTURE_PAGE;
let browser;

before(async () => {
  assert.ok(page, 'WORTSUCHE_FIXTURE_PAGE names the fixture page');
  browser = await chromium.launch({
    executablePath: process.env.WORTSUCHE_CHROMIUM || '/usr/bin/chromium',
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run'],
  });
});

after(async () => {
  await browser?.close();
});

async function openFixture() {
  const tab = await browser.newPage();
  const errors = [];
  tab.on('pageerror', (error) => errors.push(error.message));
  await tab.goto(pathToFileURL(page).href);
  await tab.waitForSelector('#Button4');
  return { tab, errors };
}

// A real click at the centre of where the element is, whatever covers it.
async function clickAt(tab, selector) {
  const box = await tab.locator(selector).boundingBox();
  await tab.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
}

// A real click at a point of the element that the open prompt does not cover: the prompt's
// backdrop covers the whole page, and the click must reach nothing beneath it.
async function clickBesideThePrompt(tab, selector) {
  const point = await tab.evaluate((s) => {
    const box = document.querySelector(s).getBoundingClientRect();
    const prompt = document.querySelector('dialog[open]').getBoundingClientRect();
    for (let y = box.top + 1; y < box.bottom; y += 2) {
      for (let x = box.left + 1; x < box.right; x += 2) {
        if (x < prompt.left || x > prompt.right || y < prompt.top || y > prompt.bottom) {
          return { x, y };
        }
      }
    }
    return null;
  }, selector);
  assert.ok(point, `the prompt covers all of ${selector}; the fixture's layout needs a change`);
  await tab.mouse.click(point.x, point.y);
}

const log = (tab) => tab.evaluate(() => document.getElementById('EdtLog').value);

async function raise(tab, button, message) {
  await clickAt(tab, button);
  const dialog = tab.locator('dialog[open]');
  await dialog.waitFor();
  assert.equal(await dialog.locator('h1').innerText(), 'ui_process_fixture');
  assert.equal(await dialog.locator('p').innerText(), message);
  assert.deepEqual(await dialog.locator('button').allInnerTexts(), ['Fortfahren', 'Abbrechen']);
  assert.equal(await tab.evaluate(() => document.activeElement.textContent), 'Fortfahren');
  // Nothing reaches the form while the prompt is open: not a click, not typing.
  await clickBesideThePrompt(tab, '#Button4');
  await clickBesideThePrompt(tab, '#EdtLog');
  await tab.keyboard.type('x');
  assert.equal(await tab.locator('dialog[open]').count(), 1);
  assert.equal(await log(tab), '');
  return dialog;
}

async function exitCode(tab) {
  await tab.waitForFunction(() => document.documentElement.dataset.exitCode !== undefined);
  return tab.evaluate(() => document.documentElement.dataset.exitCode);
}

for (const [button, message] of [['#Button1', 'Fehler im Handler'],
  ['#Button3', 'Laufzeitfehler']]) {
  test(`${message}: Fortfahren goes on with the form`, async () => {
    const { tab, errors } = await openFixture();
    const dialog = await raise(tab, button, message);
    await dialog.getByRole('button', { name: 'Fortfahren' }).click();
    await tab.locator('dialog').waitFor({ state: 'detached' });
    await clickAt(tab, '#Button4');
    await tab.waitForFunction(() => document.getElementById('EdtLog').value === '1');
    assert.equal(await tab.evaluate(() => document.documentElement.dataset.exitCode), undefined);
    assert.deepEqual(errors, []);
    await tab.close();
  });

  for (const [how, answer] of [['Abbrechen', (d) => d.getByRole('button', { name: 'Abbrechen' }).click()],
    ['Escape', (d, t) => t.keyboard.press('Escape')]]) {
    test(`${message}: ${how} ends the program with exit code 0 and no form left`, async () => {
      const { tab, errors } = await openFixture();
      const dialog = await raise(tab, button, message);
      await answer(dialog, tab);
      assert.equal(await exitCode(tab), '0');
      assert.equal(await tab.locator('#wortsuche-ended').innerText(),
        'Das Programm wurde beendet (Exit-Code 0).');
      assert.equal(await tab.locator('#wortsuche-screen *').count(), 0);
      assert.equal(await tab.locator('dialog').count(), 0);
      assert.deepEqual(errors, []);
      await tab.close();
    });
  }
}

test('EAbort raises no prompt', async () => {
  const { tab, errors } = await openFixture();
  await clickAt(tab, '#Button2');
  await clickAt(tab, '#Button4');
  await tab.waitForFunction(() => document.getElementById('EdtLog').value === '1');
  assert.equal(await tab.locator('dialog').count(), 0);
  assert.deepEqual(errors, []);
  await tab.close();
});
