// The page closed to the network: its Content-Security-Policy lets it run from file:// and
// from http://127.0.0.1 with nothing refused on the way, and refuses a fetch, an image and
// a form submission to a server on this machine, which sees nothing of them; the page
// works on after. And what the page says where it cannot run: a browser with JavaScript
// off (its <noscript>), without WebAssembly or without WebAssembly's SIMD instructions
// (each switched off by the engine's own switch). Each case starts a browser of the run's
// engine (engines.js) of its own, with the switches it needs.
import http from 'node:http';
import {readFileSync} from 'node:fs';
import {pathToFileURL} from 'node:url';

import {check, checkEq, checkEventually, describe, out, pollUntil, require} from './check.js';
import {launch} from './engines.js';
import {START_WAIT_MS} from './page.js';
import {config, utf8Find, utf8Length, STRING, LENGTH, WORD, RESULT, BUTTON} from './driver.js';

// What the page says, word for word (ui/web/page.html).
const WITHOUT_JAVASCRIPT = 'Kein JavaScript: in diesem Browser ist JavaScript ausgeschaltet, ' +
  'und ohne JavaScript kann das Programm nicht starten.';
const WITHOUT_WEBASSEMBLY = 'Kein WebAssembly: dieser Browser führt kein WebAssembly aus ' +
  '(es fehlt oder ist ausgeschaltet), und das Programm ist nach WebAssembly übersetzt.';
const WITHOUT_SIMD = 'Kein WebAssembly-SIMD: dieser Browser kennt die SIMD-Befehle von ' +
  'WebAssembly nicht, und das Programm ist mit ihnen übersetzt.';

// Each engine's own switch that takes the thing away (engines.js's launch switches).
// Chromium: V8 without its JIT has no WebAssembly, and without SSE4.1 none of its SIMD;
// WebKit: JavaScriptCore takes its options from the environment (JSC_<option>).
// Firefox has no switch for SIMD alone (e2e/cases.json leaves that case out there).
const WITHOUT = {
  javascript: {chromium: {args: ['--blink-settings=scriptEnabled=false']},
    firefox: {prefs: {'javascript.enabled': false}},
    webkit: {args: ['--enable-javascript=false']}},
  webassembly: {chromium: {args: ['--js-flags=--jitless']},
    firefox: {prefs: {'javascript.options.wasm': false}},
    webkit: {env: {'JSC_useWasm': 'false'}}},
  simd: {chromium: {args: ['--js-flags=--no-enable-sse4-1']},
    webkit: {env: {'JSC_useWasmSIMD': 'false'}}},
};

// How long a refused request has to reach the server after all, before the server's
// record is read.
const STRAGGLER_MS = 1000;

function engine() {
  return config.engine;
}

// A server on 127.0.0.1 that records every request it gets (method, path, body) and
// serves the pages it was given by path; anything else is a 404.
class RecordingServer {
  constructor(pages = {}) {
    this.pages = pages;
    this.requests = [];
  }

  async start() {
    this.server = http.createServer((request, response) => {
      const chunks = [];
      request.on('data', (chunk) => chunks.push(chunk));
      request.on('end', () => {
        this.requests.push(request.method + ' ' + request.url +
          (chunks.length > 0 ? ' ' + Buffer.concat(chunks).toString() : ''));
        const file = this.pages[request.url];
        if (file) {
          response.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
          response.end(readFileSync(file));
        } else {
          response.writeHead(404).end();
        }
      });
    });
    await new Promise((resolve) => this.server.listen(0, '127.0.0.1', resolve));
    this.origin = 'http://127.0.0.1:' + this.server.address().port;
    return this;
  }

  close() {
    this.server.closeAllConnections();
    return new Promise((resolve) => this.server.close(resolve));
  }
}

// A browser of the run's engine with `switches`, a page opened at `url`, and all it
// said (console messages of every kind, uncaught errors) in `said`, as {type, text}.
async function withPage(url, body, switches = {}) {
  const browser = await launch(engine(), switches);
  try {
    const page = await browser.newPage({width: 640, height: 480});
    const said = [];
    page.onConsole((message) => said.push(message));
    page.onPageError((text) => said.push({type: 'pageerror', text}));
    try {
      await page.goto(url);
      await body(page, said);
    } finally {
      await page.close();
    }
  } finally {
    await browser.close();
  }
}

function errorsOf(said) {
  return said.filter((m) => m.type === 'error' || m.type === 'pageerror');
}

function report(said) {
  for (const m of said) {
    out('    ' + engine() + ' ' + m.type + ': ' + describe(m.text, 400));
  }
}

function fileUrl(file) {
  return pathToFileURL(file).href;
}

const focusName = (page) => page.evaluate(() => document.activeElement &&
  document.activeElement.id);
const fieldText = (page, id) => page.evaluate((i) => {
  const e = document.getElementById(i);
  return e ? e.value : null;
}, id);

async function clickAt(page, id) {
  const at = await page.evaluate((i) => {
    const e = document.getElementById(i);
    if (!e) {
      return null;
    }
    const r = e.getBoundingClientRect();
    return {x: r.left + r.width / 2, y: r.top + r.height / 2};
  }, id);
  require(at !== null, id + ' is there');
  await page.mouse.click(at.x, at.y);
}

async function typeKeys(page, text) {
  for (const c of text) {
    await page.keyboard.press(c);
  }
}

// The program is up: its form shows.
async function requireUp(page) {
  require(await checkEventually(() => page.evaluate(() => {
    const form = document.querySelector('.wortsuche-form');
    return form !== null && getComputedStyle(form).visibility === 'visible';
  }), true, 'the form shows', START_WAIT_MS), 'the program is up');
}

// The program works: a string typed into the string field (clicked into: where the focus
// starts is the start cases' concern) shows its length, and a search its word's position.
async function checkWorks(page, string, word) {
  await requireUp(page);
  await clickAt(page, STRING);
  await checkEventually(() => focusName(page), STRING, 'focus after a click into ' + STRING);
  const before = await fieldText(page, STRING);
  await typeKeys(page, string);
  const typed = before + string;
  await checkEventually(() => fieldText(page, STRING), typed, STRING);
  await checkEventually(() => fieldText(page, LENGTH), String(utf8Length(typed)), LENGTH);
  await clickAt(page, WORD);
  await checkEventually(() => focusName(page), WORD, 'focus after a click into ' + WORD);
  await typeKeys(page, word);
  await checkEventually(() => fieldText(page, WORD), word, WORD);
  await clickAt(page, BUTTON);
  await checkEventually(() => fieldText(page, RESULT), String(utf8Find(typed, word)), RESULT);
  checkEq(await page.evaluate(() => document.documentElement.dataset.exitCode || null), null,
    'exit code shown (the program must still run)');
}

// The policy is the first element of <head> (past the script that engines.js puts in
// front of WebKit's pages), and what it says.
async function checkPolicyFirst(page) {
  const first = await page.evaluate(() => {
    const elements = [...document.head.children].filter((e) => e.id !== 'wortsuche-driver-hook');
    const e = elements[0];
    return e ? {tag: e.tagName.toLowerCase(), equiv: e.httpEquiv || null,
      content: e.content || null} : null;
  });
  require(first !== null, 'the page has a <head> with elements');
  checkEq([first.tag, first.equiv], ['meta', 'Content-Security-Policy'],
    'the first element of <head>');
  if (first.content) {
    out('    policy: ' + first.content.replace(/'sha256-[^']*'/g, "'sha256-...'"));
  }
}

// The page comes up under its policy, works, and nothing is refused or reported on the way.
async function checkRuns(url, server, expectedRequests) {
  await withPage(url, async (page, said) => {
    await checkPolicyFirst(page);
    await checkWorks(page, 'Wortsuche im String', 'im');
    report(said);
    checkEq(errorsOf(said), [], 'errors the page reported');
    await new Promise((resolve) => setTimeout(resolve, STRAGGLER_MS));
    checkEq(server.requests, expectedRequests, 'requests the server saw');
  });
}

// In the page: a fetch, an image and a form (whose submit button the mouse clicks) at
// `target`, each with the policy's refusals (securitypolicyviolation) it caused.
const ATTEMPTS = [
  {name: 'fetch', path: '/fetch', directive: 'connect-src'},
  {name: 'image', path: '/image.png', directive: 'img-src'},
  {name: 'form', path: '/form', directive: 'form-action'},
];

function startAttempt(page, name, url) {
  return page.evaluate(([what, address]) => {
    const refusals = [];
    document.addEventListener('securitypolicyviolation', (event) => {
      refusals.push({directive: event.effectiveDirective, blocked: event.blockedURI,
        disposition: event.disposition});
    });
    window.wortsucheAttempt = {refusals, outcome: null};
    const done = (outcome) => {
      window.wortsucheAttempt.outcome = outcome;
    };
    if (what === 'fetch') {
      fetch(address, {method: 'POST', body: 'fetched'}).then(
        (response) => done('answered ' + response.status),
        (error) => done(error.name + ': ' + error.message));
    } else if (what === 'image') {
      const image = new Image();
      image.onload = () => done('loaded');
      image.onerror = () => done('error event');
      image.src = address;
    } else {
      const form = document.createElement('form');
      form.method = 'post';
      form.action = address;
      const field = document.createElement('input');
      field.name = 'q';
      field.value = 'submitted';
      const submit = document.createElement('button');
      submit.type = 'submit';
      submit.id = 'wortsuche-attempt-submit';
      submit.textContent = 'Senden';
      form.append(field, submit);
      document.body.append(form);
      window.wortsucheAttempt.form = form;
    }
  }, [name, url]);
}

async function checkRefused(url, server, expectedRequests) {
  await withPage(url, async (page, said) => {
    await requireUp(page);
    const pageUrl = await page.evaluate(() => location.href);
    for (const attempt of ATTEMPTS) {
      const address = server.origin + attempt.path;
      await startAttempt(page, attempt.name, address);
      if (attempt.name === 'form') {
        await clickAt(page, 'wortsuche-attempt-submit');
      }
      const attemptState = () => page.evaluate(() => ({
        outcome: window.wortsucheAttempt.outcome,
        refusals: window.wortsucheAttempt.refusals}));
      let state = null;
      await pollUntil(async () => {
        state = await attemptState();
        return state.refusals.length > 0 && (attempt.name === 'form' || state.outcome !== null);
      });
      await new Promise((resolve) => setTimeout(resolve, STRAGGLER_MS));
      state = await attemptState();
      out('    ' + engine() + ' ' + attempt.name + ' ' + address + ': ' +
        (state.outcome === null ? '' : describe(state.outcome) + ', ') +
        'refused by ' + describe(state.refusals));
      checkEq(state.refusals, [{directive: attempt.directive, blocked: address,
        disposition: 'enforce'}], attempt.name + ': what the policy refused');
      if (attempt.name === 'fetch') {
        check(state.outcome !== null && state.outcome.startsWith('TypeError: '),
          'fetch: rejected with a TypeError (' + describe(state.outcome) + ')');
      } else if (attempt.name === 'image') {
        checkEq(state.outcome, 'error event', 'image: what the image got');
      } else {
        checkEq(await page.evaluate(() => location.href), pageUrl,
          'form: the page\'s address after the submission');
        await page.evaluate(() => window.wortsucheAttempt.form.remove());
      }
      checkEq(server.requests, expectedRequests, attempt.name + ': requests the server saw');
    }
    // The page works on, as it did before.
    await checkWorks(page, 'Wortsuche im String', 'im');
    report(said);
    // What the engine said of the refusals may name their addresses; nothing else.
    const other = errorsOf(said).filter((m) => !ATTEMPTS.some((a) =>
      m.text.includes(server.origin + a.path)));
    checkEq(other, [], 'errors the page reported besides the refusals');
    checkEq(server.requests, expectedRequests, 'requests the server saw in the end');
  });
}

// The page says why it cannot run, and nothing of the program is there.
async function checkCannotRun(without, expected) {
  const switches = WITHOUT[without][engine()];
  require(switches !== undefined, engine() + ' has a switch for this (engines.js)');
  await withPage(fileUrl(config.app), async (page, said) => {
    const shown = () => page.evaluate(() => {
      const text = document.body.innerText.trim();
      return text === '' ? null : text;
    });
    await checkEventually(shown, expected, 'what the page shows', START_WAIT_MS);
    const box = await page.evaluate((text) => {
      const e = [...document.querySelectorAll('p')].find((p) => p.textContent === text);
      if (!e) {
        return null;
      }
      const r = e.getBoundingClientRect();
      return {width: r.width, height: r.height, inside: r.left >= 0 && r.top >= 0 &&
        r.right <= innerWidth && r.bottom <= innerHeight};
    }, expected);
    check(box !== null && box.width > 0 && box.height > 0 && box.inside,
      'the text shows in the window (' + describe(box) + ')');
    checkEq(await page.evaluate(() => [document.querySelectorAll('.wortsuche-form, input, ' +
      'button, dialog').length, document.documentElement.dataset.exitCode || null]), [0, null],
    'the program\'s elements, and an exit code');
    report(said);
    checkEq(errorsOf(said), [], 'errors the page reported');
  }, switches);
}

export function policyCases(cases) {
  cases.scenario('policy/runs_from_file_url', async () => {
    const server = await new RecordingServer().start();
    try {
      await checkRuns(fileUrl(config.app), server, []);
    } finally {
      await server.close();
    }
  });

  cases.scenario('policy/runs_from_loopback_http', async () => {
    const server = await new RecordingServer({'/wortsuche.html': config.app}).start();
    try {
      await checkRuns(server.origin + '/wortsuche.html', server, ['GET /wortsuche.html']);
    } finally {
      await server.close();
    }
  });

  cases.scenario('policy/refuses_fetch_image_and_form_from_file_url', async () => {
    const server = await new RecordingServer().start();
    try {
      await checkRefused(fileUrl(config.app), server, []);
    } finally {
      await server.close();
    }
  });

  // The requests go to the page's own origin: the policy refuses that too.
  cases.scenario('policy/refuses_fetch_image_and_form_to_its_own_origin', async () => {
    const server = await new RecordingServer({'/wortsuche.html': config.app}).start();
    try {
      await checkRefused(server.origin + '/wortsuche.html', server, ['GET /wortsuche.html']);
    } finally {
      await server.close();
    }
  });

  cases.scenario('policy/without_javascript_says_why',
    () => checkCannotRun('javascript', WITHOUT_JAVASCRIPT));
  cases.scenario('policy/without_webassembly_says_why',
    () => checkCannotRun('webassembly', WITHOUT_WEBASSEMBLY));
  cases.scenario('policy/without_webassembly_simd_says_why',
    () => checkCannotRun('simd', WITHOUT_SIMD));
}
