// The three browser engines from Debian's packages behind one interface: Chromium
// (/usr/bin/chromium, CDP) and Firefox (/usr/bin/firefox-esr, WebDriver BiDi) through
// playwright-core, WebKit (WebKitGTK's MiniBrowser under WebKitWebDriver, classic W3C
// WebDriver) through selenium-webdriver. A page opens by URL (file:// or http://127.0.0.1),
// runs script, reports its console messages and uncaught errors, takes real key and mouse
// input, takes a screenshot and closes; a browser closes with everything it started.
//
//   const browser = await launch('webkit');   // or launch(engine, {args, prefs, env})
//   const page = await browser.newPage({width: 640, height: 480});
//   page.onConsole(({type, text}) => ...); page.onPageError((message) => ...);
//   await page.goto(url); await page.evaluate((a) => ..., arg); await page.close();
//   await browser.close();
//
// Classic WebDriver has neither console messages nor a script that runs before the page's
// own: WebKit's pages are therefore served by a loopback server of this module (a file's
// folder, or the http origin it was given, forwarded), which puts a small script in front
// of each HTML document that records the console, uncaught errors and what the page's
// Content-Security-Policy refused (in front of the policy's <meta>, the script is not under
// it); each call into the page brings the records back with it. WebKit's page is then at
// http://127.0.0.1:PORT, not at the file:// URL asked for.
import {spawn} from 'node:child_process';
import {existsSync, readFileSync, statSync, writeFileSync} from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

export const ENGINES = ['chromium', 'firefox', 'webkit'];

const CHROMIUM = process.env.WORTSUCHE_CHROMIUM || '/usr/bin/chromium';
const FIREFOX = process.env.WORTSUCHE_FIREFOX || '/usr/bin/firefox-esr';
const WEBKIT_DRIVER = process.env.WORTSUCHE_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
const MINIBROWSER = process.env.WORTSUCHE_MINIBROWSER ||
  '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
// This machine's network is closed: nothing of the browser's own may go out.
const CHROMIUM_ARGS = ['--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--no-first-run'];
const FIREFOX_PREFS = {
  'app.update.enabled': false,
  'browser.safebrowsing.malware.enabled': false,
  'browser.safebrowsing.phishing.enabled': false,
  'datareporting.policy.dataSubmissionEnabled': false,
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  // The page's clipboard API without a user's gesture first, as Chromium's permission
  // grant gives it (headless Firefox's clipboard is its own, not the desktop's).
  'dom.events.testing.asyncClipboard': true,
};

export class TimeoutError extends Error {
  constructor(message) {
    super(message);
    this.name = 'TimeoutError';
  }
}

export function checkEngine(engine) {
  if (!ENGINES.includes(engine)) {
    throw new Error(`unknown engine ${engine} (one of ${ENGINES.join(', ')})`);
  }
  return engine;
}

// The program that is the engine, for the messages that say what is missing.
export function engineProgram(engine) {
  return {chromium: CHROMIUM, firefox: FIREFOX, webkit: WEBKIT_DRIVER}[checkEngine(engine)];
}

// `switches` are the engine's own, for a browser that lacks something (JavaScript, say):
// `args` more for Chromium's command line or MiniBrowser's, `prefs` more of Firefox's
// preferences, `env` more environment for the browser's processes.
export async function launch(engine, switches = {}) {
  checkEngine(engine);
  const own = {args: switches.args || [], prefs: switches.prefs || {}, env: switches.env || {}};
  return engine === 'webkit' ? WebKitBrowser.launch(own) : PlaywrightBrowser.launch(engine, own);
}

// Keys as playwright names them ('Tab', 'Shift+Tab', 'Control+a', 'ArrowLeft', ' ').
function splitChord(chord) {
  if (chord.length === 1 || chord === '+') {
    return {modifiers: [], key: chord};
  }
  const parts = chord.split('+');
  return {modifiers: parts.slice(0, -1), key: parts[parts.length - 1]};
}

// ---------------------------------------------------------------- Chromium and Firefox

class PlaywrightBrowser {
  static async launch(engine, {args, prefs, env}) {
    const playwright = await import('playwright-core');
    const environment = {...process.env, ...env};
    const browser = engine === 'chromium'
      ? await playwright.chromium.launch({executablePath: CHROMIUM,
        args: CHROMIUM_ARGS.concat(args), env: environment})
      : await playwright.firefox.launch({channel: 'moz-firefox', executablePath: FIREFOX,
        firefoxUserPrefs: {...FIREFOX_PREFS, ...prefs}, env: environment});
    return new PlaywrightBrowser(engine, browser);
  }

  constructor(engine, browser) {
    this.engine = engine;
    this.browser = browser;
    this.version = browser.version();
  }

  // A page in a context of its own (its own storage and permissions).
  async newPage({width = 640, height = 480} = {}) {
    const context = await this.browser.newContext({viewport: {width, height}});
    if (this.engine === 'chromium') {
      await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    }
    const page = await context.newPage();
    const cdp = this.engine === 'chromium' ? await context.newCDPSession(page) : null;
    return new PlaywrightPage(this.engine, context, page, cdp);
  }

  async close() {
    await this.browser.close();
  }
}

class PlaywrightPage {
  constructor(engine, context, page, cdp) {
    this.engine = engine;
    this.context = context;
    this.page = page;
    // Chromium's DevTools session (the accessibility tree, raw key events); null elsewhere.
    this.cdp = cdp;
    this.keyboard = new PlaywrightKeyboard(engine, page, cdp);
    this.mouse = page.mouse;
  }

  onConsole(listener) {
    this.page.on('console', (message) => listener({type: message.type(), text: message.text()}));
  }

  onPageError(listener) {
    this.page.on('pageerror', (error) => listener(String(error.message || error)));
  }

  async goto(url) {
    await this.page.goto(url);
  }

  evaluate(f, arg) {
    return this.page.evaluate(f, arg);
  }

  // Polls f(arg) in the page until it gives a truthy value, which it returns.
  async waitFor(f, arg, {timeoutMs = 5000, pollMs = 50} = {}) {
    try {
      const handle = await this.page.waitForFunction(f, arg, {timeout: timeoutMs,
        polling: pollMs});
      return await handle.jsonValue();
    } catch (error) {
      if (error.name === 'TimeoutError') {
        throw new TimeoutError(error.message);
      }
      throw error;
    }
  }

  isClosed() {
    return this.page.isClosed();
  }

  // The clipboard, through the page's clipboard API (Chromium: with the permission the
  // context was granted; Firefox: with the testing preference above).
  setClipboard(text) {
    return this.page.evaluate((t) => navigator.clipboard.writeText(t), text);
  }

  clipboard() {
    return this.page.evaluate(() => navigator.clipboard.readText());
  }

  screenshot(file) {
    return this.page.screenshot({path: file});
  }

  async close() {
    await this.context.close();
  }
}

class PlaywrightKeyboard {
  constructor(engine, page, cdp) {
    this.engine = engine;
    this.page = page;
    this.cdp = cdp;
  }

  press(chord) {
    return this.page.keyboard.press(chord);
  }

  down(key) {
    return this.page.keyboard.down(key);
  }

  up(key) {
    return this.page.keyboard.up(key);
  }

  // One character as the key of a layout that has it, whatever playwright's US layout
  // knows: in Chromium a CDP key event that carries it as its text, in Firefox BiDi's
  // keyDown and keyUp with the character as the key's value.
  async character(c) {
    if (this.cdp) {
      await this.cdp.send('Input.dispatchKeyEvent',
        {type: 'keyDown', key: c, text: c, unmodifiedText: c});
      await this.cdp.send('Input.dispatchKeyEvent', {type: 'keyUp', key: c});
    } else {
      // Over BiDi, playwright sends each character of insertText as a key down and up.
      await this.page.keyboard.insertText(c);
    }
  }

  // Text as an input method commits it (Chromium: Input.insertText; Firefox: key by key).
  insertText(text) {
    return this.page.keyboard.insertText(text);
  }
}

// ---------------------------------------------------------------- WebKit

// The processes this module started, ended when node exits however it exits.
const started = new Set();
function endAll() {
  for (const child of started) {
    killGroup(child, 'SIGKILL');
  }
}
process.on('exit', endAll);
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.on(signal, () => {
    endAll();
    process.exit(128 + ({SIGINT: 2, SIGTERM: 15, SIGHUP: 1})[signal]);
  });
}

// Each child leads a process group of its own, so that what it starts ends with it (the
// driver's MiniBrowser and its web processes).
function startGroup(program, args, env, stdin = 'ignore', stdout = false) {
  const child = spawn(program, args, {env, detached: true,
    stdio: [stdin, stdout ? 'pipe' : 'ignore', 'pipe']});
  started.add(child);
  child.stderrText = '';
  child.stderr.on('data', (data) => {
    child.stderrText = (child.stderrText + data).slice(-4000);
  });
  child.exited = new Promise((resolve) => child.on('exit', (code, signal) => {
    started.delete(child);
    resolve(signal || code);
  }));
  return child;
}

function killGroup(child, signal) {
  try {
    process.kill(-child.pid, signal);
  } catch {
    // Gone already.
  }
}

async function endGroup(child) {
  if (!started.has(child)) {
    return;
  }
  killGroup(child, 'SIGTERM');
  const ended = await Promise.race([child.exited, sleep(3000).then(() => null)]);
  if (ended === null) {
    killGroup(child, 'SIGKILL');
    await child.exited;
  }
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

async function waitUntil(test, ms, what) {
  const end = Date.now() + ms;
  while (!(await test())) {
    if (Date.now() > end) {
      throw new Error('no ' + what + ' within ' + ms / 1000 + ' s');
    }
    await sleep(50);
  }
}

// An Xvfb of our own on the first free display from WORTSUCHE_XVFB_FIRST (90 by default)
// on, as scripts/lib/xvfb.sh finds one.
async function startXvfb() {
  const first = Number(process.env.WORTSUCHE_XVFB_FIRST || 90);
  for (let n = first; n < first + 50; ++n) {
    if (existsSync(`/tmp/.X${n}-lock`) || existsSync(`/tmp/.X11-unix/X${n}`)) {
      continue;
    }
    const xvfb = startGroup('Xvfb', [':' + n, '-screen', '0', '1280x1024x24', '-nolisten',
      'tcp', '-noreset'], process.env);
    let lost = false;
    xvfb.exited.then(() => {
      lost = true;
    });
    try {
      await waitUntil(() => lost || existsSync(`/tmp/.X11-unix/X${n}`), 5000, 'Xvfb :' + n);
    } catch {
      lost = true;
    }
    if (!lost) {
      return {xvfb, display: ':' + n};
    }
    // Lost a race for this number: try the next one.
    await endGroup(xvfb);
  }
  throw new Error('no free X display for WebKit\'s MiniBrowser');
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function answers(url) {
  try {
    const response = await fetch(url);
    return response.ok;
  } catch {
    return false;
  }
}

// What runs in front of each HTML document WebKit gets: the console's messages and the
// uncaught errors, kept until the driver takes them.
const HOOK = `<script id="wortsuche-driver-hook">(function () {
  var records = [];
  Object.defineProperty(window, '__wortsucheRecords', {value: records});
  ['log', 'info', 'warn', 'error', 'debug', 'trace'].forEach(function (type) {
    var original = console[type];
    console[type] = function () {
      var parts = [];
      for (var i = 0; i < arguments.length; ++i) {
        parts.push(String(arguments[i]));
      }
      records.push({type: type === 'warn' ? 'warning' : type, text: parts.join(' ')});
      return original.apply(console, arguments);
    };
  });
  // An error is uncaught, as the other engines report it, unless a listener of the page
  // (they all come after this one) cancelled it.
  window.addEventListener('error', function (event) {
    setTimeout(function () {
      if (!event.defaultPrevented) {
        records.push({type: 'pageerror',
          text: event.error && event.error.message !== undefined ? event.error.message
            : String(event.message)});
      }
    }, 0);
  });
  // What the other engines' consoles say as errors of their own: a load or a connection
  // the page's Content-Security-Policy refused.
  document.addEventListener('securitypolicyviolation', function (event) {
    records.push({type: 'error', text: 'Content-Security-Policy: ' + event.effectiveDirective +
      ' refused ' + (event.blockedURI || 'inline')});
  });
  window.addEventListener('unhandledrejection', function (event) {
    var r = event.reason;
    records.push({type: 'pageerror', text: r && r.message !== undefined ? r.message : String(r)});
  });
})();</script>`;

function withHook(html) {
  // After the doctype and before anything of the page's own that could run.
  const doctype = /^\s*<!doctype[^>]*>/i.exec(html);
  const at = doctype ? doctype[0].length : 0;
  return html.slice(0, at) + HOOK + html.slice(at);
}

const TYPES = {'.html': 'text/html; charset=utf-8', '.htm': 'text/html; charset=utf-8',
  '.js': 'text/javascript', '.mjs': 'text/javascript', '.wasm': 'application/wasm',
  '.css': 'text/css', '.json': 'application/json', '.png': 'image/png', '.svg': 'image/svg+xml',
  '.txt': 'text/plain; charset=utf-8'};

// A loopback server for one page's origin: a folder (for a file:// page) or the http origin
// given, with the hook in front of its HTML.
function startPageServer(root) {
  const server = http.createServer(async (request, response) => {
    try {
      const url = new URL(request.url, 'http://127.0.0.1');
      if (root.folder) {
        const file = path.join(root.folder, decodeURIComponent(url.pathname));
        if (!file.startsWith(root.folder) || !existsSync(file) || !statSync(file).isFile()) {
          response.writeHead(404).end();
          return;
        }
        const type = TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream';
        let body = readFileSync(file);
        if (type.startsWith('text/html')) {
          body = withHook(body.toString('utf8'));
        }
        response.writeHead(200, {'Content-Type': type, 'Cache-Control': 'no-store'}).end(body);
        return;
      }
      const upstream = await fetch(root.origin + url.pathname + url.search,
        {headers: {accept: request.headers.accept || '*/*'}});
      const type = upstream.headers.get('content-type') || 'application/octet-stream';
      let body = Buffer.from(await upstream.arrayBuffer());
      if (type.startsWith('text/html')) {
        body = withHook(body.toString('utf8'));
      }
      response.writeHead(upstream.status, {'Content-Type': type, 'Cache-Control': 'no-store'})
        .end(body);
    } catch (error) {
      response.writeHead(500).end(String(error));
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Playwright's key names as WebDriver's key values.
const WEBDRIVER_KEYS = {
  Tab: '\uE004', Enter: '\uE007', Escape: '\uE00C', Backspace: '\uE003', Delete: '\uE017',
  Home: '\uE011', End: '\uE010', ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014',
  ArrowDown: '\uE015', PageUp: '\uE00E', PageDown: '\uE00F', Insert: '\uE016', Space: ' ',
  Shift: '\uE008', Control: '\uE009', Alt: '\uE00A', Meta: '\uE03D', ControlOrMeta: '\uE009',
  F1: '\uE031', F2: '\uE032', F3: '\uE033', F4: '\uE034', F5: '\uE035', F6: '\uE036',
  F7: '\uE037', F8: '\uE038', F9: '\uE039', F10: '\uE03A', F11: '\uE03B', F12: '\uE03C',
};

function webDriverKey(name) {
  if (name in WEBDRIVER_KEYS) {
    return WEBDRIVER_KEYS[name];
  }
  if (/^Key[A-Z]$/.test(name)) {
    return name.slice(3).toLowerCase();
  }
  if (/^Digit[0-9]$/.test(name)) {
    return name.slice(5);
  }
  if ([...name].length === 1) {
    return name;
  }
  throw new Error('no WebDriver key for ' + JSON.stringify(name));
}

class WebKitBrowser {
  static async launch({args, env}) {
    const {xvfb, display} = await startXvfb();
    let driver = null;
    try {
      for (let attempt = 0; ; ++attempt) {
        const port = await freePort();
        driver = startGroup(WEBKIT_DRIVER, ['--port=' + port],
          {...process.env, ...env, DISPLAY: display});
        let gone = false;
        driver.exited.then(() => {
          gone = true;
        });
        const url = `http://127.0.0.1:${port}`;
        try {
          await waitUntil(async () => gone || await answers(url + '/status'), 10000,
            'WebKitWebDriver on port ' + port);
        } catch {
          gone = true;
        }
        if (!gone) {
          return new WebKitBrowser(xvfb, display, driver, url, args);
        }
        // Someone took the port meanwhile.
        const said = driver.stderrText;
        await endGroup(driver);
        driver = null;
        if (attempt === 2) {
          throw new Error('WebKitWebDriver did not start: ' + said);
        }
      }
    } catch (error) {
      if (driver) {
        await endGroup(driver);
      }
      await endGroup(xvfb);
      throw error;
    }
  }

  constructor(xvfb, display, driver, url, args) {
    this.engine = 'webkit';
    // MiniBrowser's arguments past --automation.
    this.args = args;
    this.xvfb = xvfb;
    this.display = display;
    this.driver = driver;
    this.url = url;
    // WebKitGTK's version, as the first session names it.
    this.version = null;
    // The session of a closed page, on about:blank, for the next one.
    this.free = null;
    this.pages = new Set();
  }

  // A page in a MiniBrowser: the one a closed page left (on about:blank, its page's
  // script and state gone with the document), or a new one (a WebDriver session each)
  // where none is free. Starting MiniBrowser takes seconds, loading a page a fraction.
  async newPage({width = 640, height = 480} = {}) {
    const free = this.free;
    this.free = null;
    if (free) {
      const page = new WebKitPage(this, free);
      this.pages.add(page);
      try {
        await page.setViewport(width, height);
        return page;
      } catch {
        // That MiniBrowser is not well: a new one.
        this.pages.delete(page);
        await free.quit().catch(() => {});
      }
    }
    const {Builder} = await import('selenium-webdriver');
    // The driver given by its URL: selenium starts no driver and fetches none.
    const session = await new Builder().usingServer(this.url).withCapabilities({
      'browserName': 'MiniBrowser',
      'webkitgtk:browserOptions': {binary: MINIBROWSER,
        args: ['--automation'].concat(this.args)},
    }).build();
    const page = new WebKitPage(this, session);
    this.pages.add(page);
    try {
      await this.focusWindow();
    } catch (error) {
      await page.close();
      throw error;
    }
    if (this.version === null) {
      this.version = (await session.getCapabilities()).get('browserVersion');
    }
    try {
      await page.setViewport(width, height);
    } catch (error) {
      await page.close();
      throw error;
    }
    return page;
  }

  // The display has no window manager: the new MiniBrowser window gets the keyboard focus
  // from xdotool, as a desktop gives it to the window that opens (a page without it is
  // not active: document.hasFocus() is false, and the page's program waits for it).
  async focusWindow() {
    const env = {...process.env, DISPLAY: this.display};
    const xdotool = startGroup('xdotool', ['search', '--sync', '--onlyvisible', '--class',
      'MiniBrowser', 'windowfocus', '--sync', '%@'], env);
    const ended = await Promise.race([xdotool.exited, sleep(10000).then(() => 'timeout')]);
    if (ended !== 0) {
      await endGroup(xdotool);
      throw new Error('xdotool gave MiniBrowser\'s window no focus (' + ended + '): ' +
        xdotool.stderrText);
    }
  }

  // A closed page's session, for the next page; one is kept, others end.
  async release(session) {
    try {
      await session.get('about:blank');
    } catch {
      await session.quit().catch(() => {});
      return;
    }
    if (this.free) {
      await session.quit().catch(() => {});
    } else {
      this.free = session;
    }
  }

  async close() {
    for (const page of [...this.pages]) {
      await page.close().catch(() => {});
    }
    if (this.free) {
      await this.free.quit().catch(() => {});
      this.free = null;
    }
    await endGroup(this.driver);
    await endGroup(this.xvfb);
  }
}

class WebKitPage {
  constructor(browser, session) {
    this.engine = 'webkit';
    this.browser = browser;
    this.session = session;
    this.server = null;
    this.closed = false;
    this.consoleListeners = [];
    this.errorListeners = [];
    this.keyboard = new WebKitKeyboard(this);
    this.mouse = new WebKitMouse(this);
    this.cdp = null;
  }

  // The window's size for a viewport of width x height (MiniBrowser's window has its
  // own parts around the page).
  async setViewport(width, height) {
    const window = this.session.manage().window();
    await window.setRect({x: 0, y: 0, width, height});
    for (let i = 0; i < 3; ++i) {
      const inner = await this.session.executeScript(
        'return [window.innerWidth, window.innerHeight]');
      if (inner[0] === width && inner[1] === height) {
        return;
      }
      const rect = await window.getRect();
      await window.setRect({width: rect.width + width - inner[0],
        height: rect.height + height - inner[1]});
    }
  }

  onConsole(listener) {
    this.consoleListeners.push(listener);
  }

  onPageError(listener) {
    this.errorListeners.push(listener);
  }

  deliver(records) {
    for (const record of records || []) {
      if (record.type === 'pageerror') {
        this.errorListeners.forEach((l) => l(record.text));
      } else {
        this.consoleListeners.forEach((l) => l(record));
      }
    }
  }

  async goto(url) {
    const target = new URL(url);
    let root;
    let address;
    if (target.protocol === 'file:') {
      const file = fileURLToPath(target);
      root = {folder: path.dirname(file) + path.sep};
      address = '/' + encodeURIComponent(path.basename(file)) + target.search + target.hash;
    } else if (target.protocol === 'http:' &&
        ['127.0.0.1', 'localhost', '[::1]'].includes(target.hostname)) {
      root = {origin: target.origin};
      address = target.pathname + target.search + target.hash;
    } else {
      throw new Error('WebKit opens file:// and loopback http:// pages only, not ' + url);
    }
    if (this.server) {
      this.server.close();
    }
    this.server = await startPageServer(root);
    const {port} = this.server.address();
    await this.session.get(`http://127.0.0.1:${port}${address}`);
    // What the page said while it loaded.
    await this.evaluate(() => 0);
  }

  // f(arg) in the page; a promise it returns is waited for. The records made meanwhile come
  // back with the value.
  async evaluate(f, arg) {
    const script = `const records = window.__wortsucheRecords;
      const take = () => records ? records.splice(0) : [];
      return Promise.resolve().then(() => (${f})(arguments[0])).then(
        (value) => ({value: value === undefined ? null : value, records: take()}),
        (error) => ({error: String(error && error.stack || error), records: take()}));`;
    const result = await this.session.executeScript(script, arg === undefined ? null : arg);
    this.deliver(result.records);
    if (result.error !== undefined) {
      throw new Error('in the page: ' + result.error);
    }
    return result.value;
  }

  async waitFor(f, arg, {timeoutMs = 5000, pollMs = 50} = {}) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.evaluate(f, arg);
      if (value) {
        return value;
      }
      if (Date.now() > end) {
        throw new TimeoutError('waitFor: timeout ' + timeoutMs + ' ms exceeded');
      }
      await sleep(pollMs);
    }
  }

  isClosed() {
    return this.closed;
  }

  // The clipboard of WebKit's own X display, held by xclip as another program holds what
  // was copied there; WebKit pastes it with Ctrl+V as it pastes any program's text.
  async setClipboard(text) {
    this.endClipboardOwner();
    const owner = startGroup('xclip', ['-quiet', '-selection', 'clipboard', '-in'],
      {...process.env, DISPLAY: this.browser.display}, 'pipe');
    this.clipboardOwner = owner;
    await new Promise((resolve, reject) => {
      owner.stdin.on('error', reject);
      owner.stdin.end(text, resolve);
    });
    // xclip owns the selection once it has read all of its input. The X clipboard carries
    // UTF-8: a lone surrogate half is U+FFFD there.
    const carried = Buffer.from(text, 'utf8').toString('utf8');
    await waitUntil(async () => !started.has(owner) ||
      (await this.readClipboard()) === carried, 10000, 'the text on the clipboard');
    if (!started.has(owner)) {
      throw new Error('xclip ended before it held the text: ' + owner.stderrText);
    }
  }

  clipboard() {
    return this.readClipboard();
  }

  async readClipboard() {
    const reader = startGroup('xclip', ['-selection', 'clipboard', '-out'],
      {...process.env, DISPLAY: this.browser.display}, 'ignore', true);
    const chunks = [];
    reader.stdout.on('data', (data) => chunks.push(data));
    await reader.exited;
    return Buffer.concat(chunks).toString('utf8');
  }

  endClipboardOwner() {
    if (this.clipboardOwner) {
      killGroup(this.clipboardOwner, 'SIGKILL');
      this.clipboardOwner = null;
    }
  }

  // The accessible name and role WebKit computes for the element with this id (WebDriver's
  // computed label and role), or null where there is no such element.
  async computedNameAndRole(id) {
    const {By} = await import('selenium-webdriver');
    const found = await this.session.findElements(By.id(id));
    if (found.length === 0) {
      return null;
    }
    const name = await found[0].getAccessibleName();
    const role = await found[0].getAriaRole();
    return {name: name === '' ? null : name, role};
  }

  async screenshot(file) {
    const png = await this.session.takeScreenshot();
    writeFileSync(file, Buffer.from(png, 'base64'));
  }

  actions() {
    return this.session.actions({async: true});
  }

  async close() {
    if (this.closed) {
      return;
    }
    this.closed = true;
    this.browser.pages.delete(this);
    this.endClipboardOwner();
    try {
      await this.browser.release(this.session);
    } finally {
      if (this.server) {
        this.server.close();
        this.server.closeAllConnections();
      }
    }
  }
}

class WebKitKeyboard {
  constructor(page) {
    this.page = page;
  }

  async press(chord) {
    const {modifiers, key} = splitChord(chord);
    let a = this.page.actions();
    for (const m of modifiers) {
      a = a.keyDown(webDriverKey(m));
    }
    a = a.keyDown(webDriverKey(key)).keyUp(webDriverKey(key));
    for (const m of modifiers.slice().reverse()) {
      a = a.keyUp(webDriverKey(m));
    }
    await a.perform();
  }

  async down(key) {
    await this.page.actions().keyDown(webDriverKey(key)).perform();
  }

  async up(key) {
    await this.page.actions().keyUp(webDriverKey(key)).perform();
  }

  // One character as a key whose value it is.
  async character(c) {
    await this.page.actions().keyDown(c).keyUp(c).perform();
  }

  // WebDriver has no input method: the text key by key.
  async insertText(text) {
    let a = this.page.actions();
    for (const c of text) {
      a = a.keyDown(c).keyUp(c);
    }
    await a.perform();
  }
}

// WebKit counts a press near the last one, soon after it, as a double click, across
// action chains, as GTK does with a user's clicks (gtk-double-click-time 400 ms, distance
// 5 px). A click of its own (a click() call, a drag's press) waits that time out first, so
// that it is one, as with playwright's mouse; the quick clicks of one click() call count.
const DOUBLE_CLICK_MS = 500;
const DOUBLE_CLICK_PX = 8;

class WebKitMouse {
  constructor(page) {
    this.page = page;
    this.x = 0;
    this.y = 0;
    this.lastPress = null;
  }

  async ownPress(x, y) {
    const last = this.lastPress;
    if (last && Math.abs(last.x - x) <= DOUBLE_CLICK_PX &&
        Math.abs(last.y - y) <= DOUBLE_CLICK_PX) {
      const left = last.at + DOUBLE_CLICK_MS - Date.now();
      if (left > 0) {
        await sleep(left);
      }
    }
  }

  pressed(x, y) {
    this.lastPress = {x, y, at: Date.now()};
  }

  async move(x, y, {steps = 1} = {}) {
    let a = this.page.actions();
    for (let i = 1; i <= steps; ++i) {
      a = a.move({x: Math.round(this.x + (x - this.x) * i / steps),
        y: Math.round(this.y + (y - this.y) * i / steps), duration: 0});
    }
    this.x = x;
    this.y = y;
    await a.perform();
  }

  async down() {
    await this.ownPress(this.x, this.y);
    await this.page.actions().press().perform();
    this.pressed(this.x, this.y);
  }

  async up() {
    await this.page.actions().release().perform();
  }

  // clickCount quick clicks in one sequence (the browser counts them as a double or
  // triple click).
  async click(x, y, {clickCount = 1} = {}) {
    await this.ownPress(x, y);
    let a = this.page.actions().move({x: Math.round(x), y: Math.round(y), duration: 0});
    for (let i = 0; i < clickCount; ++i) {
      a = a.press().release();
    }
    this.x = x;
    this.y = y;
    await a.perform();
    this.pressed(x, y);
  }
}
