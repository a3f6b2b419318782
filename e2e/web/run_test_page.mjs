// Runs a test program built as a page (wortsuche_web_page) in one of Debian's browser
// engines (engines.js: Chromium, the default, Firefox or WebKit), as if it were a program:
// its arguments go to the page, GoogleTest's output comes back on standard output (the
// page's console.log) and standard error (its other console messages), and the exit status
// is the program's.
//
//   node e2e/web/run_test_page.mjs [--engine chromium|firefox|webkit] [--timeout SECONDS]
//        PAGE [ARGUMENT...]
//
// PAGE is the page, <target>.html, or the target's script, <target>.js, whose page lies next
// to it (so that the runner serves as a target's CROSSCOMPILING_EMULATOR). The arguments
// reach the page as its query, one `arg` each, in order. The page is opened from file://
// (WebKit's through engines.js's loopback server). Exit status: the program's exit code; 1
// when it crashed, 2 on a wrong command line, 3 when it did not finish within the timeout
// (default 120 s, or WORTSUCHE_PAGE_TIMEOUT).

import {existsSync} from 'node:fs';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

const usage = 'usage: node run_test_page.mjs [--engine chromium|firefox|webkit] ' +
  '[--timeout SECONDS] PAGE [ARGUMENT...]';
const ENGINES = ['chromium', 'firefox', 'webkit'];

function parseCommandLine(argv) {
  let timeoutSeconds = Number(process.env.WORTSUCHE_PAGE_TIMEOUT || 120);
  let engine = 'chromium';
  let rest = argv;
  for (;;) {
    if (rest[0] === '--timeout') {
      timeoutSeconds = Number(rest[1]);
    } else if (rest[0] === '--engine') {
      engine = rest[1];
    } else {
      break;
    }
    rest = rest.slice(2);
  }
  if (rest.length === 0 || !(timeoutSeconds > 0) || !ENGINES.includes(engine)) {
    return null;
  }
  let page = path.resolve(rest[0]);
  if (page.endsWith('.js')) {
    page = page.slice(0, -'.js'.length) + '.html';
  }
  return {page: page, args: rest.slice(1), timeoutMs: timeoutSeconds * 1000, engine};
}

function pageUrl(page, args) {
  const url = pathToFileURL(page);
  for (const arg of args) {
    url.searchParams.append('arg', arg);
  }
  return url.href;
}

async function run(command) {
  let engines;
  try {
    engines = await import('./engines.js');
    // The client libraries load when a browser starts: fail here, not halfway.
    await import(command.engine === 'webkit' ? 'selenium-webdriver' : 'playwright-core');
  } catch (error) {
    process.stderr.write(`run_test_page: ${error.message}\n` +
        'run_test_page: e2e/web\'s modules are not installed: run `npm ci` in e2e/web\n');
    return 2;
  }
  const browser = await engines.launch(command.engine);
  try {
    const page = await browser.newPage();
    page.onConsole(({type, text}) => {
      const stream = type === 'log' || type === 'info' ? process.stdout : process.stderr;
      stream.write(text + '\n');
    });
    // An error that nothing caught comes from wasm called by the browser (a timer, an
    // event): the runtime has aborted, and the program will not end by itself.
    let crashed = false;
    page.onPageError((message) => {
      process.stderr.write('run_test_page: uncaught in the page: ' + message + '\n');
      crashed = true;
    });
    await page.goto(pageUrl(command.page, command.args));
    const end = Date.now() + command.timeoutMs;
    let code = null;
    while (!crashed && code === null) {
      code = await page.evaluate(() => document.documentElement.dataset.exitCode || null);
      if (code === null && Date.now() > end) {
        process.stderr.write(`run_test_page: ${command.page} did not finish within ` +
            `${command.timeoutMs / 1000} s\n`);
        return 3;
      }
      if (code === null && !crashed) {
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    }
    if (crashed) {
      return 1;
    }
    // One more round trip: every console message sent before the end has arrived.
    await page.evaluate(() => 0);
    if (!/^\d+$/.test(code)) {
      const said = await page.evaluate(() => document.getElementById('wortsuche-ended')
        .textContent);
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
