// Runs a test program built as a page (wortsuche_web_page) in Debian's Chromium, as if it
// were a program: its arguments go to the page, GoogleTest's output comes back on standard
// output (the page's console.log) and standard error (its other console messages), and the
// exit status is the program's.
//
//   node e2e/web/run_test_page.mjs [--timeout SECONDS] PAGE [ARGUMENT...]
//
// PAGE is the page, <target>.html, or the target's script, <target>.js, whose page lies next
// to it (so that the runner serves as a target's CROSSCOMPILING_EMULATOR). The arguments
// reach the page as its query, one `arg` each, in order. The page is opened from file://.
// Exit status: the program's exit code; 1 when it crashed, 2 on a wrong command line, 3 when
// it did not finish within the timeout (default 120 s, or WORTSUCHE_PAGE_TIMEOUT).

import {existsSync} from 'node:fs';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

const usage = 'usage: node run_test_page.mjs [--timeout SECONDS] PAGE [ARGUMENT...]';

function parseCommandLine(argv) {
  let timeoutSeconds = Number(process.env.WORTSUCHE_PAGE_TIMEOUT || 120);
  let rest = argv;
  if (rest[0] === '--timeout') {
    timeoutSeconds = Number(rest[1]);
    rest = rest.slice(2);
  }
  if (rest.length === 0 || !(timeoutSeconds > 0)) {
    return null;
  }
  let page = path.resolve(rest[0]);
  if (page.endsWith('.js')) {
    page = page.slice(0, -'.js'.length) + '.html';
  }
  return {page: page, args: rest.slice(1), timeoutMs: timeoutSeconds * 1000};
}

function pageUrl(page, args) {
  const url = pathToFileURL(page);
  for (const arg of args) {
    url.searchParams.append('arg', arg);
  }
  return url.href;
}

async function run(command) {
  let chromium;
  try {
    ({chromium} = await import('playwright-core'));
  } catch (error) {
    process.stderr.write(`run_test_page: ${error.message}\n` +
        'run_test_page: playwright-core is not installed: run `npm ci` in e2e/web\n');
    return 2;
  }
  const browser = await chromium.launch({
    executablePath: process.env.WORTSUCHE_CHROMIUM || '/usr/bin/chromium',
    // This machine's network is closed: nothing of the browser's own may go out.
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run'],
  });
  try {
    const page = await browser.newPage();
    page.on('console', (message) => {
      const stream = message.type() === 'log' || message.type() === 'info'
        ? process.stdout : process.stderr;
      stream.write(message.text() + '\n');
    });
    // An error that nothing caught comes from wasm called by the browser (a timer, an
    // event): the runtime has aborted, and the program will not end by itself.
    const crashed = new Promise((resolve) => page.on('pageerror', (error) => {
      process.stderr.write('run_test_page: uncaught in the page: ' + error + '\n');
      resolve(null);
    }));
    await page.goto(pageUrl(command.page, command.args));
    const finished = page.waitForFunction(() => document.documentElement.dataset.exitCode,
        null, {timeout: command.timeoutMs, polling: 50});
    // After a crash it fails as the browser closes; nobody waits for it then.
    finished.catch(() => {});
    let ended;
    try {
      ended = await Promise.race([crashed, finished]);
    } catch (error) {
      if (error.name !== 'TimeoutError') {
        throw error;
      }
      process.stderr.write(`run_test_page: ${command.page} did not finish within ` +
          `${command.timeoutMs / 1000} s\n`);
      return 3;
    }
    if (ended === null) {
      return 1;
    }
    const code = await ended.jsonValue();
    // One more round trip: every console message sent before the end has arrived.
    await page.evaluate(() => 0);
    if (!/^\d+$/.test(code)) {
      const said = await page.textContent('#wortsuche-ended');
      process.stderr.write(`run_test_page: ${command.page}: ${said}\n`);
      return 1;
    }
    return Number(code);
  } finally {
    await browser.close();
  }
}

const command = parseCommandLine(process.argv.slice(2));
if (command === null) {
  process.stderr.write(usage + '\n');
  process.exit(2);
}
if (!existsSync(command.page)) {
  process.stderr.write(`run_test_page: no page ${command.page}\n`);
  process.exit(2);
}
process.exitCode = await run(command);
