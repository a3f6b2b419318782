// Figures of the web page against a bare page with the same nine elements
// (bench/web/bare_page.html), side by side in one run in each of the three engines of
// e2e/web/engines.js (Chromium, Firefox ESR, WebKit): the load to the first focus in the
// string field (from file:// and over http://), where our load's time goes, one typed key
// to the updated length field and to the next frame at three sizes of text, the search of
// 1 MiB, and the transfer size. A report, not a test: it prints figures and ratios and
// passes or fails nothing; the exit code is 0 when every run completed with the right
// values in the fields.
//
//   node bench/web/figures.mjs --ours FILE --bare FILE --ours-url URL --bare-url URL
//        [--engines chromium,firefox,webkit] [--runs N] [--keys K]
//        [--only load,keys,search] [--verbose]
//
// FILE is the page on disk (opened as file://), URL the same page served over http://
// (scripts/figures-web.sh serves both with python3's http.server on 127.0.0.1).
//
// How it measures, the same way for both pages and in every engine:
// - The probe below is put in front of each page, in a copy next to it (<name>.figures.html,
//   its hash added to a Content-Security-Policy the page may have), so that it runs before
//   any of the page's own script in every engine, WebKit's classic WebDriver included,
//   which has no script of its own to run first. Both copies are opened as file:// and over
//   http://; the transfer size is that of the pages themselves.
// - Every measured load is a fresh page (Chromium and Firefox: a browser context of its own,
//   a first visit with no HTTP cache and no code cache; WebKit: a MiniBrowser of its own,
//   opened at the URL by the WebDriver session itself). The runs go in rounds; in each round
//   both pages take their turn in every figure, the order alternating from round to round,
//   so that a noisy neighbour slows both alike. One unmeasured load of each page and URL
//   comes first. The engines run one after the other.
// - Load: performance.now() at the focus event of the string field (captured on window),
//   which counts from the navigation's start (performance.timeOrigin). Our page's stages
//   are marked by the probe's hooks: the global `wortsucheWasm` (the wasm as a string, set
//   by the page's first script), the global `Module` (set by the page's next script, read
//   first by the runtime's script and last at its end), WebAssembly.compile and
//   compileStreaming (where the page compiles its wasm itself), WebAssembly.instantiate
//   (whose imports it wraps), Module.onRuntimeInitialized (which starts main()) and the
//   wasm's import that shows the form. A few more loads of our page (#profile) time every
//   call from the wasm into the DOM side during the load, and in Chromium a few more run
//   under its trace (both pages): the main thread's time by trace event, to the focus.
// - Key: the text goes into the string field by script (its value set, then one input
//   event), and the length field must show its byte count; then the key `a` goes in as a
//   real key (Chromium: CDP; Firefox: WebDriver BiDi; WebKit: WebDriver actions). In the
//   page: performance.now() at keydown (captured on window, before the page's listeners),
//   then at the input event's bubble on window, after the field's own input listener, where
//   the length field must already hold the new count (else it is polled until it does, and
//   the table says so); then the next frame: requestAnimationFrame after the change and a
//   task after that frame. A text that the engine's field does not hold whole (WebKit's
//   <input> keeps 524,288 characters at most) gives no figure, and the table says why.
// - Search: the string field holds 1 MiB of ASCII, the word field "Wortsuche" (typed in
//   after a click into it); a mouse click at the button's centre, timed from the click event
//   (captured on window) to its bubble on window with the result set (polled if not yet),
//   and on to the next frame.
// - Transfer size: gzip -9 of each page file.
// performance.now() counts in steps of 0.1 ms in Chromium and 1 ms in Firefox in a page that
// is not cross-origin isolated; the key figures are therefore given as means as well.

import {execFileSync} from 'node:child_process';
import {createHash} from 'node:crypto';
import {readFileSync, writeFileSync} from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import {ENGINES, checkEngine, launch} from '../../e2e/web/engines.js';

const MIB = 1 << 20;
const WORD = 'Wortsuche';
// Where the word sits in the "near the end" text: 0-based UTF-8 byte offset.
const NEAR_END_OFFSET = MIB - 100;
const LOAD_LIMIT_MS = 30000;
const STEP_LIMIT_MS = 60000;
const IDS = ['Label1', 'EdtStringEingabe', 'Label2', 'EdtStringZeichenZahl', 'Label3',
  'EdtWortSuche', 'Button1', 'LBLErgebnis', 'EdtErgebnis'];

function parseArgs(argv) {
  const args = {runs: 10, keys: 2, verbose: false, only: null, engines: ENGINES};
  for (let i = 0; i < argv.length; ++i) {
    const name = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) {
        throw new Error(`${name} needs a value`);
      }
      return argv[++i];
    };
    switch (name) {
      case '--ours': args.ours = value(); break;
      case '--bare': args.bare = value(); break;
      case '--ours-url': args.oursUrl = value(); break;
      case '--bare-url': args.bareUrl = value(); break;
      case '--runs': args.runs = Number(value()); break;
      case '--keys': args.keys = Number(value()); break;
      case '--verbose': args.verbose = true; break;
      case '--only': args.only = new Set(value().split(',')); break;
      case '--engines': args.engines = value().split(',').map(checkEngine); break;
      default: throw new Error(`unknown argument ${name}`);
    }
  }
  for (const needed of ['ours', 'bare', 'oursUrl', 'bareUrl']) {
    if (!args[needed]) {
      throw new Error(`missing --${needed.replace(/[A-Z]/g, (c) => '-' + c.toLowerCase())}`);
    }
  }
  if (!(Number.isInteger(args.runs) && args.runs >= 1 && Number.isInteger(args.keys) &&
        args.keys >= 1)) {
    throw new Error('--runs and --keys take whole numbers from 1');
  }
  return args;
}

// A fixed sequence of pseudo-random numbers, so that every run types the same texts.
function generator(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 4294967296;
  };
}

// 1 MiB of lower-case letters and blanks: no upper-case letter, so WORD does not occur.
function asciiText(bytes) {
  const next = generator(1);
  const letters = 'abcdefghijklmnopqrstuvwxyz     ';
  let text = '';
  const chunk = [];
  for (let i = 0; i < bytes; ++i) {
    chunk.push(letters[Math.floor(next() * letters.length)]);
    if (chunk.length === 65536) {
      text += chunk.join('');
      chunk.length = 0;
    }
  }
  return text + chunk.join('');
}

// Exactly `bytes` of UTF-8 in code points of 1, 2, 3 and 4 bytes, in equal shares.
function mixedText(bytes) {
  const next = generator(2);
  const kinds = [
    [...'abcdefghijklmnopqrstuvwxyz'],
    [...'äöüßéñçøÄÖÜ'],
    [...'€中文字あいう한'],
    [...'😀🎉𝄞𐍈🙂'],
  ];
  const parts = [];
  let total = 0;
  while (total < bytes) {
    const room = bytes - total;
    const size = Math.min(room, 1 + Math.floor(next() * 4));
    const pool = kinds[size - 1];
    parts.push(pool[Math.floor(next() * pool.length)]);
    total += size;
  }
  return parts.join('');
}

function utf8Bytes(text) {
  return Buffer.byteLength(text, 'utf8');
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// What the init script puts into every page before the page's own script runs.
function probe() {
  const f = {marks: {}, key: null, search: null};
  window.__figures = f;
  const mark = (name) => {
    if (!(name in f.marks)) {
      f.marks[name] = performance.now();
    }
  };
  // The first focus of the string field: its focus event, or a focus() call that made it the
  // active element (Firefox holds a focus event back while its window is not the active one).
  // The harness hears of it by a console message and only then calls into the page: a call
  // before it (playwright's first puts its own script into the page) would run on the main
  // thread while our page still starts up.
  let focused;
  f.focused = new Promise((resolve) => {
    focused = resolve;
  });
  const first = () => {
    if (!('focus' in f.marks)) {
      mark('focus');
      // For a traced load: where the span ends on the trace's clock.
      performance.mark('figures-first-focus');
      console.info('figures: focus');
      focused();
    }
  };
  window.addEventListener('focus', (event) => {
    if (event.target && event.target.id === 'EdtStringEingabe') {
      first();
    }
  }, true);
  const focus = HTMLElement.prototype.focus;
  HTMLElement.prototype.focus = function(...args) {
    const result = focus.apply(this, args);
    if (this.id === 'EdtStringEingabe' && document.activeElement === this) {
      first();
    }
    return result;
  };

  // The runtime's stages (only our page has a Module).
  let module;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get() {
      if (module !== undefined) {
        mark('script2');
      }
      return module;
    },
    set(value) {
      mark('script1');
      if (value && value !== module && typeof value.onRuntimeInitialized === 'function') {
        const started = value.onRuntimeInitialized;
        value.onRuntimeInitialized = function(...args) {
          mark('runtime');
          const result = started.apply(this, args);
          mark('mainReturned');
          return result;
        };
        // The runtime's script reads Module.preInit first at its start and last at its end.
        let preInit;
        Object.defineProperty(value, 'preInit', {
          configurable: true,
          get() {
            if (!('runtime' in f.marks)) {
              f.marks.script2End = performance.now();
            }
            return preInit;
          },
          set(v) {
            preInit = v;
          },
        });
      }
      module = value;
    },
  });
  // The page's wasm as a string of one character per byte, a global of its own script
  // (pages that carry it in base64 inside the runtime's script have none).
  let wasmString;
  Object.defineProperty(window, 'wortsucheWasm', {
    configurable: true,
    get() {
      return wasmString;
    },
    set(value) {
      mark('wasmString');
      wasmString = value;
    },
  });
  // Each import's calls and its own time (less the imports it calls in turn, through the
  // DOM events it fires into the wasm).
  f.imports = {};
  const wrapImports = (env, all) => {
    const stack = [];
    for (const [key, original] of Object.entries(env)) {
      if (typeof original !== 'function') {
        continue;
      }
      const name = original.name || key;
      const marks = {_wortsuche_dom_create_form: 'formCreated',
        _wortsuche_dom_show_form: 'formShown'}[name];
      if (!all && !marks) {
        continue;
      }
      if (name.startsWith('invoke_')) {
        // The trampolines of C++ exceptions (a call from the wasm through JS back into the
        // wasm, for a callee that may throw): counted, not timed, as they are the wasm's own
        // time and are called thousands of times.
        env[key] = function(...args) {
          const entry = f.imports[name] || (f.imports[name] = {calls: 0, ms: 0});
          entry.calls += 1;
          return original.apply(this, args);
        };
        continue;
      }
      env[key] = function(...args) {
        if (marks) {
          mark(marks);
        }
        if (marks === 'formCreated' && !f.trampolinesBeforeForm) {
          f.trampolinesBeforeForm = Object.entries(f.imports)
            .filter(([n]) => n.startsWith('invoke_')).reduce((sum, [, e]) => sum + e.calls, 0);
        }
        const frame = {start: performance.now(), nested: 0};
        stack.push(frame);
        let result;
        try {
          result = original.apply(this, args);
          return result;
        } finally {
          stack.pop();
          const spent = performance.now() - frame.start;
          if (stack.length) {
            stack[stack.length - 1].nested += spent;
          }
          const entry = f.imports[name] || (f.imports[name] = {calls: 0, ms: 0});
          entry.calls += 1;
          entry.ms += spent - frame.nested;
          // Whose text is read: the length of each field read.
          if (name === '_wortsuche_dom_value_units') {
            (entry.units || (entry.units = [])).push(result);
          }
        }
      };
    }
  };
  // Pages that compile the wasm themselves, before the runtime asks for it.
  for (const name of ['compile', 'compileStreaming']) {
    const compile = WebAssembly[name];
    if (typeof compile !== 'function') {
      continue;
    }
    WebAssembly[name] = function(...args) {
      mark('compile');
      const result = compile.apply(this, args);
      result.then(() => mark('compiled'), () => {});
      return result;
    };
  }
  const instantiate = WebAssembly.instantiate;
  // The second argument holds what the wasm imports (the DOM side's functions among them):
  // the form is shown in wortsuche_dom_show_form, and with #profile every import is timed.
  WebAssembly.instantiate = function(...args) {
    if (!('instantiate' in f.marks) && args[1] && args[1].a) {
      wrapImports(args[1].a, location.hash === '#profile');
    }
    mark('instantiate');
    const result = instantiate.apply(this, args);
    result.then(() => mark('instantiated'), () => {});
    return result;
  };
  // One timed change: from the start event (captured on window, before the page's
  // listeners) to `field` showing `expected` (seen at the end event's bubble on window,
  // after the page's own listeners, or polled), and on to the next frame.
  const arm = (startType, endType, fieldId, expected) => {
    const field = document.getElementById(fieldId);
    const timing = {expected, start: null, handler: null, changed: null, frame: null,
      polled: false, done: false};
    const frame = () => {
      requestAnimationFrame(() => {
        setTimeout(() => {
          timing.frame = performance.now();
          timing.done = true;
        }, 0);
      });
    };
    const channel = new MessageChannel();
    const poll = () => {
      if (field.value === expected) {
        timing.changed = performance.now();
        frame();
      } else {
        channel.port2.postMessage(0);
      }
    };
    channel.port1.onmessage = poll;
    window.addEventListener(startType, () => {
      timing.start = performance.now();
    }, {capture: true, once: true});
    // The end event reaches window first on its way down: what follows until its bubble
    // is the page's own listeners.
    window.addEventListener(endType, () => {
      timing.handler = performance.now();
    }, {capture: true, once: true});
    window.addEventListener(endType, () => {
      if (field.value === expected) {
        timing.changed = performance.now();
        frame();
      } else {
        timing.polled = true;
        poll();
      }
    }, {once: true});
    return timing;
  };
  f.armKey = (expected) => {
    f.key = arm('keydown', 'input', 'EdtStringZeichenZahl', expected);
  };
  f.armSearch = (expected) => {
    f.search = arm('click', 'click', 'EdtErgebnis', expected);
  };
  // Resolves after two frames and a pause, once what came before has been drawn.
  f.settle = () => new Promise((resolve) => {
    requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 100)));
  });
}

class Figures {
  constructor(args) {
    this.args = args;
    this.failures = [];
    this.samples = new Map(); // "figure|page" -> numbers
    this.notes = new Map(); // "figure|page" -> Set of notes
    this.skipped = new Map(); // figure prefix -> why the engine gives none
  }

  add(figure, page, value, note) {
    const key = `${figure}|${page}`;
    if (!this.samples.has(key)) {
      this.samples.set(key, []);
    }
    this.samples.get(key).push(value);
    if (note) {
      if (!this.notes.has(key)) {
        this.notes.set(key, new Set());
      }
      this.notes.get(key).add(note);
    }
  }

  get(figure, page) {
    return this.samples.get(`${figure}|${page}`) || [];
  }

  // A figure this engine cannot give, and why.
  skip(figure, reason) {
    this.skipped.set(figure, reason);
  }

  skippedWhy(figure) {
    for (const [prefix, reason] of this.skipped) {
      if (figure.startsWith(prefix)) {
        return reason;
      }
    }
    return null;
  }

  log(text) {
    if (this.args.verbose) {
      process.stderr.write(`figures-web: ${text}\n`);
    }
  }
}

// A copy of the page next to it with the probe in front of everything of its own: after
// the doctype, and with its hash in the page's Content-Security-Policy, if it has one.
function probedCopy(file) {
  const script = `(${probe})();`;
  const hash = createHash('sha256').update(script).digest('base64');
  let html = readFileSync(file, 'utf8').replace(/(<meta\s+http-equiv="Content-Security-Policy"\s+content="[^"]*script-src)/i,
    `$1 'sha256-${hash}'`);
  const doctype = /^\s*<!doctype[^>]*>/i.exec(html);
  const at = doctype ? doctype[0].length : 0;
  html = html.slice(0, at) + `\n<script>${script}</script>` + html.slice(at);
  const copy = file.replace(/\.html$/, '') + '.figures.html';
  writeFileSync(copy, html);
  return copy;
}

// The empty page next to the pages, that each fresh page opens first: the engine's process
// for the pages' origin is then up before the measured navigation starts (Firefox starts one
// for file:// and one per site, about a second on a busy machine, for either page alike).
function writeBlank(folder) {
  const blank = path.join(folder, 'blank.figures.html');
  writeFileSync(blank, '<!DOCTYPE html>\n<html lang="de"><title>-</title></html>\n');
  return blank;
}

function blankNextTo(url) {
  return url.replace(/#.*$/, '').replace(/[^/]*$/, 'blank.figures.html');
}

// A fresh page at the URL, once our field has had its first focus. WebKit's is opened by
// the WebDriver session itself, at the URL as it is (the launcher's own goto serves every
// page through a forwarding server of its own, which a load's figure would count).
async function openPage(browser, url) {
  const page = await browser.newPage({width: 800, height: 600});
  const errors = [];
  page.onPageError((message) => errors.push(message));
  let heard;
  const focused = new Promise((resolve) => {
    heard = resolve;
  });
  page.onConsole(({text}) => {
    if (text === 'figures: focus') {
      heard();
    }
  });
  let timer;
  const limit = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${url}: no first focus within ` +
      `${LOAD_LIMIT_MS / 1000} s`)), LOAD_LIMIT_MS);
  });
  try {
    if (browser.engine === 'webkit') {
      await page.session.get(blankNextTo(url));
      await page.session.get(url);
      await Promise.race([page.evaluate(() => window.__figures.focused), limit]);
    } else {
      await page.goto(blankNextTo(url));
      await page.goto(url);
      await Promise.race([focused, limit]);
    }
  } catch (error) {
    await page.close().catch(() => {});
    throw error;
  } finally {
    clearTimeout(timer);
  }
  if (errors.length) {
    await page.close();
    throw new Error(`${url}: ${errors.join('; ')}`);
  }
  return page;
}

// The positions and sizes of the nine elements within the form, for the check that both
// pages lay out the same.
async function layoutOf(page) {
  return page.evaluate((ids) => {
    const form = document.getElementById('Form1').getBoundingClientRect();
    return Object.fromEntries(ids.map((id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return [id, [r.left - form.left, r.top - form.top, r.width, r.height]];
    }));
  }, IDS);
}

async function measureLoad(browser, figures, name, url, scheme) {
  const page = await openPage(browser, url);
  const marks = await page.evaluate(() => {
    const nav = performance.getEntriesByType('navigation')[0];
    return {...window.__figures.marks, responseEnd: nav ? nav.responseEnd : null};
  });
  await page.close();
  figures.add(`load ${scheme}`, name, marks.focus);
  const stages = stagesOf(marks);
  for (const [stage, ms] of stages) {
    figures.add(`stage ${scheme}|${stage}`, name, ms);
  }
  if (typeof marks.compiled === 'number') {
    figures.add(`compile ${scheme}`, name, marks.compiled - marks.compile);
    figures.add(`compile end ${scheme}`, name, marks.compiled);
  }
  figures.log(`${name} ${scheme} load ${marks.focus.toFixed(1)} ms ${JSON.stringify(marks)}`);
  return marks;
}

// The stages of a load, each from the mark before; the marks a page lacks are left out.
const STAGES = [
  ['responseEnd', 'page received (navigation timing responseEnd)'],
  ['wasmString', 'HTML parsed, wasm string script compiled (to its statement)'],
  ['script1', 'Module set (the wasm string turned into bytes)'],
  ['script2', 'runtime script: HTML parse + compile (to its first statement)'],
  ['script2End', 'runtime script: top level run'],
  ['instantiate', 'to WebAssembly.instantiate (awaiting the wasm\'s compile, if any)'],
  ['instantiated', 'WebAssembly.instantiate (given bytes: compile + instantiate)'],
  ['runtime', 'runtime ready (constructors, onRuntimeInitialized)'],
  ['formCreated', 'main() to the form\'s element (reading the form description)'],
  ['formShown', 'main(): elements made, measured and the form shown'],
  ['focus', 'the form shown to the first focus'],
];

function stagesOf(marks) {
  const stages = [];
  let before = 0;
  for (const [name, label] of STAGES) {
    if (typeof marks[name] === 'number') {
      stages.push([label, marks[name] - before]);
      before = marks[name];
    }
  }
  return stages;
}

// One load of our page with every import timed: main()'s time, split into the calls into
// the DOM side (each import's own time) and the rest (the wasm itself, the glue's calls).
async function measureProfile(browser, url) {
  const page = await openPage(browser, url + '#profile');
  await page.evaluate(() => window.__figures.settle());
  const result = await page.evaluate(() => ({marks: window.__figures.marks,
    imports: window.__figures.imports, beforeForm: window.__figures.trampolinesBeforeForm}));
  await page.close();
  return result;
}

// The trace categories of a traced load: the renderer's tasks, V8's parse and compile, and
// the wasm's compilation.
const TRACE_CATEGORIES = ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8',
  'blink', 'blink.user_timing', 'loading', 'disabled-by-default-v8.compile', 'v8.wasm'];

// One load under Chromium's trace, to the first focus: each trace event's own time (less
// the events inside it) on the renderer's main thread, summed by name, and the wasm
// functions compiled on first call. On the launcher's playwright objects underneath.
async function measureTrace(browser, url) {
  const page = await browser.newPage({width: 800, height: 600});
  const focused = new Promise((resolve) => page.onConsole(({text}) => {
    if (text === 'figures: focus') {
      resolve();
    }
  }));
  await page.goto(blankNextTo(url));
  await browser.browser.startTracing(page.page, {categories: TRACE_CATEGORIES});
  await page.goto(url);
  await focused;
  const trace = JSON.parse((await browser.browser.stopTracing()).toString()).traceEvents;
  await page.close();
  // The renderer's main thread: where the page itself was parsed.
  const file = url.replace(/[#?].*$/, '').split('/').pop();
  const parse = trace.find((e) => e.name === 'ParseHTML' && e.args && e.args.beginData &&
    String(e.args.beginData.url).endsWith(file));
  const end = trace.find((e) => e.name === 'figures-first-focus').ts;
  // What ran up to the first focus, cut there.
  const events = trace.filter((e) => e.pid === parse.pid && e.tid === parse.tid &&
    e.ph === 'X' && e.dur !== undefined && e.ts < end)
    .map((e) => ({name: e.name, ts: e.ts, dur: Math.min(e.ts + e.dur, end) - e.ts}))
    .sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const stack = [];
  for (const e of events) {
    while (stack.length && stack[stack.length - 1].ts + stack[stack.length - 1].dur <= e.ts) {
      stack.pop();
    }
    if (stack.length) {
      stack[stack.length - 1].inner = (stack[stack.length - 1].inner || 0) + e.dur;
    }
    stack.push(e);
  }
  const own = {};
  for (const e of events) {
    own[e.name] = (own[e.name] || 0) + (e.dur - (e.inner || 0)) / 1000;
  }
  const lazy = events.filter((e) => e.name === 'wasm.CompileLazy');
  return {own, lazyCount: lazy.length};
}

// The string field's text set by script, as one change (its value, then an input event),
// for the keys and the search that follow; false when the field does not hold it whole.
async function setText(page, text) {
  return page.evaluate((value) => {
    const field = document.getElementById('EdtStringEingabe');
    field.focus();
    const change = {bubbles: true, inputType: 'insertFromPaste', data: null};
    field.dispatchEvent(new InputEvent('beforeinput', change));
    field.value = value;
    field.dispatchEvent(new InputEvent('input', change));
    return field.value.length === value.length;
  }, text);
}

// Why an engine gives no figure for a text: its field keeps less of it.
async function notHeld(page, text) {
  const held = await page.evaluate(() =>
    document.getElementById('EdtStringEingabe').value.length);
  return `the field holds ${held} of ${text.length} characters`;
}

// Keys into our page with every import timed: each key's calls into the DOM side.
async function measureKeyProfile(browser, url, text, keys) {
  const page = await openPage(browser, url + '#profile');
  let bytes = utf8Bytes(text);
  if (!(await setText(page, text))) {
    await page.close();
    return null;
  }
  await waitForValue(page, 'EdtStringZeichenZahl', String(bytes));
  await settle(page);
  const perKey = [];
  for (let k = 0; k < keys; ++k) {
    bytes += 1;
    await page.evaluate((expected) => {
      window.__figures.imports = {};
      window.__figures.armKey(expected);
    }, String(bytes));
    await page.keyboard.press('a');
    const timing = await waitForProbe(page, 'key');
    perKey.push({handler: timing.changed - timing.handler,
      imports: await page.evaluate(() => window.__figures.imports)});
    await settle(page);
  }
  await page.close();
  return perKey;
}

async function settle(page) {
  await page.evaluate(() => window.__figures.settle());
}

async function fieldValue(page, id) {
  return page.evaluate((which) => document.getElementById(which).value, id);
}

async function waitForValue(page, id, expected) {
  await page.waitFor(([which, value]) =>
    document.getElementById(which).value === value, [id, expected], {timeoutMs: STEP_LIMIT_MS});
}

async function waitForProbe(page, which) {
  await page.waitFor((w) => window.__figures[w] && window.__figures[w].done, which,
    {timeoutMs: STEP_LIMIT_MS, pollMs: 20});
  return page.evaluate((w) => window.__figures[w], which);
}

async function measureKeys(browser, figures, name, url, size, text) {
  const page = await openPage(browser, url);
  let bytes = utf8Bytes(text);
  if (!(await setText(page, text))) {
    figures.skip(`key ${size}`, await notHeld(page, text));
    await page.close();
    return;
  }
  await waitForValue(page, 'EdtStringZeichenZahl', String(bytes));
  await settle(page);
  for (let k = 0; k < figures.args.keys; ++k) {
    bytes += 1;
    await page.evaluate((expected) => window.__figures.armKey(expected), String(bytes));
    await page.keyboard.press('a');
    const result = await waitForProbe(page, 'key');
    const note = result.polled ? 'polled' : null;
    figures.add(`key ${size}|length field`, name, result.changed - result.start, note);
    figures.add(`key ${size}|next frame`, name, result.frame - result.start, note);
    figures.add(`key ${size}|input handler`, name, result.changed - result.handler, note);
    await settle(page);
  }
  const shown = await fieldValue(page, 'EdtStringZeichenZahl');
  if (shown !== String(bytes)) {
    figures.failures.push(`${name} key ${size}: length field ${shown}, expected ${bytes}`);
  }
  await page.close();
}

async function measureSearch(browser, figures, name, url, kind, text, expected) {
  const page = await openPage(browser, url);
  if (!(await setText(page, text))) {
    figures.skip(`search ${kind}`, await notHeld(page, text));
    await page.close();
    return;
  }
  await waitForValue(page, 'EdtStringZeichenZahl', String(utf8Bytes(text)));
  const centre = (id) => page.evaluate((which) => {
    const box = document.getElementById(which).getBoundingClientRect();
    return [box.x + box.width / 2, box.y + box.height / 2];
  }, id);
  const [wx, wy] = await centre('EdtWortSuche');
  await page.mouse.click(wx, wy);
  await page.keyboard.insertText(WORD);
  await waitForValue(page, 'EdtWortSuche', WORD);
  await settle(page);
  await page.evaluate((value) => window.__figures.armSearch(value), String(expected));
  const [bx, by] = await centre('Button1');
  await page.mouse.click(bx, by);
  const result = await waitForProbe(page, 'search');
  const note = result.polled ? 'polled' : null;
  figures.add(`search ${kind}|result field`, name, result.changed - result.start, note);
  figures.add(`search ${kind}|next frame`, name, result.frame - result.start, note);
  const shown = await fieldValue(page, 'EdtErgebnis');
  if (shown !== String(expected)) {
    figures.failures.push(`${name} search ${kind}: result ${shown}, expected ${expected}`);
  }
  await page.close();
}

function gzipSize(file) {
  return execFileSync('gzip', ['-9', '-c', file], {maxBuffer: 1 << 28}).length;
}

function format(value, unit) {
  if (value === null || value === undefined || Number.isNaN(value)) {
    return '-';
  }
  if (unit === 'B') {
    return String(Math.round(value));
  }
  return value.toFixed(value < 10 ? 2 : 1);
}

function table(rows) {
  const widths = rows[0].map((_, c) => Math.max(...rows.map((r) => String(r[c]).length)));
  return rows.map((r) => r.map((cell, c) => c === 0 ? String(cell).padEnd(widths[c])
    : String(cell).padStart(widths[c])).join('  ')).join('\n');
}

function printProfile(profiles) {
  const names = new Set();
  for (const p of profiles) {
    Object.keys(p.imports).forEach((name) => names.add(name));
  }
  const during = (p) => p.marks.mainReturned - p.marks.runtime;
  const inImports = (p) => Object.values(p.imports).reduce((sum, e) => sum + e.ms, 0);
  const rows = [[`main() at the load, file:// (medians of ${profiles.length} loads)`, 'calls',
    'ms']];
  rows.push(['main() until it first waits (from onRuntimeInitialized)', '',
    format(median(profiles.map(during)), 'ms')]);
  rows.push(['  of that in the wasm itself (not in the DOM side\'s imports)', '',
    format(median(profiles.map((p) => during(p) - inImports(p))), 'ms')]);
  const trampolines = (p) => Object.entries(p.imports).filter(([n]) => n.startsWith('invoke_'))
    .reduce((sum, [, e]) => sum + e.calls, 0);
  rows.push(['  calls through C++ exceptions\' trampolines (invoke_*)',
    String(median(profiles.map(trampolines))), '']);
  rows.push(['    of them before the form\'s element is made', String(median(profiles.map(
    (p) => p.beforeForm || 0))), '']);
  const byTime = [...names].map((name) => {
    const ms = median(profiles.map((p) => (p.imports[name] || {ms: 0}).ms));
    const calls = median(profiles.map((p) => (p.imports[name] || {calls: 0}).calls));
    return [name, calls, ms];
  }).sort((a, b) => b[2] - a[2]);
  for (const [name, calls, ms] of byTime) {
    if (ms >= 0.05 && !name.startsWith('invoke_')) {
      rows.push([`  in ${name}`, String(calls),
        name.startsWith('invoke_') ? '-' : format(ms, 'ms')]);
    }
  }
  console.log('');
  console.log(table(rows));
  console.log('(an import\'s own time, less the imports it calls in turn through the DOM ' +
    'events it fires; imports under 0.05 ms left out; a trampoline is a call from the wasm ' +
    'through JS back into the wasm, for a callee that may throw: counted, not timed)');
}

function printTraces(traces) {
  const ownOf = (name, event) => median(traces[name].map((t) => t.own[event] || 0));
  const events = new Set(traces.ours.concat(traces.bare).flatMap((t) => Object.keys(t.own)));
  const ranked = [...events].map((e) => [e, ownOf('ours', e), ownOf('bare', e)])
    .sort((a, b) => b[1] - a[1]).slice(0, 15);
  const rows = [[`traced load, file://, main thread to the first focus (${traces.ours.length} ` +
    'loads)', 'ours', 'bare']];
  for (const [event, ours, bare] of ranked) {
    rows.push([event + ' (ms)', format(ours, 'ms'), format(bare, 'ms')]);
  }
  rows.push(['wasm functions compiled on their first call (wasm.CompileLazy)',
    String(median(traces.ours.map((t) => t.lazyCount))), '-']);
  console.log('');
  console.log(table(rows));
  console.log('(each trace event\'s own time, less the events inside it, summed by name, ' +
    'median; the 15 events with the most in ours; the trace itself slows the ' +
    'load; RunTask\'s own time holds what no finer event covers, such as the wasm running)');
}

function printKeyProfile(keyProfiles) {
  for (const [size, perKey] of keyProfiles) {
    const rows = [[`our input listeners at a key, ${size} (medians of ${perKey.length} keys)`,
      'calls', 'ms']];
    rows.push(['all of them (input capture to bubble on window)', '',
      format(median(perKey.map((k) => k.handler)), 'ms')]);
    const inImports = (k) => Object.entries(k.imports).filter(([n]) => !n.startsWith('invoke_'))
      .reduce((sum, [, e]) => sum + e.ms, 0);
    rows.push(['  in the wasm and the glue (not in the DOM side\'s imports)', '',
      format(median(perKey.map((k) => k.handler - inImports(k))), 'ms')]);
    const names = new Set(perKey.flatMap((k) => Object.keys(k.imports)));
    for (const name of [...names].sort()) {
      const calls = median(perKey.map((k) => (k.imports[name] || {calls: 0}).calls));
      const ms = median(perKey.map((k) => (k.imports[name] || {ms: 0}).ms));
      const units = (perKey[0].imports[name] || {}).units;
      rows.push([`  in ${name}` + (units ? ` (fields of ${units.join(', ')} units)` : ''),
        String(calls), name.startsWith('invoke_') ? '-' : format(ms, 'ms')]);
    }
    console.log('');
    console.log(table(rows));
  }
}

// The pages' texts and searches, the same for every engine.
function workload() {
  const ascii = asciiText(MIB);
  const mixed = mixedText(MIB);
  const nearEnd = ascii.slice(0, NEAR_END_OFFSET) + WORD +
    ascii.slice(NEAR_END_OFFSET + WORD.length);
  return {
    keyTexts: [['10 chars', 'abcdefghij'], ['1 MiB ASCII', ascii], ['1 MiB mixed', mixed]],
    searches: [['word absent', ascii, 0], ['word near the end', nearEnd, NEAR_END_OFFSET + 1]],
  };
}

// Every figure in one engine, in rounds.
async function runEngine(engine, args, pages, {keyTexts, searches}) {
  const figures = new Figures(args);
  figures.engine = engine;
  const browser = await launch(engine);
  const started = Date.now();
  const say = (text) => process.stderr.write(`figures-web: ${engine}: ${text}\n`);
  const wanted = (group) => !args.only || args.only.has(group);
  try {
    // The unmeasured first loads, and the check that both pages lay out the same.
    const layouts = {};
    for (const name of ['ours', 'bare']) {
      for (const scheme of ['file', 'http']) {
        const page = await openPage(browser, pages[name][scheme]);
        layouts[name] = await layoutOf(page);
        await page.close();
      }
    }
    figures.version = browser.version;
    // Our labels are as wide as their captions rounded up to whole pixels.
    const differ = IDS.filter((id) =>
      layouts.ours[id].some((v, i) => Math.abs(v - layouts.bare[id][i]) >= 1));
    const shown = (rect) => rect.map((v) => v.toFixed(1)).join(',');
    for (const id of differ) {
      say(`${id} lies at ${shown(layouts.ours[id])} in ours, ` +
        `${shown(layouts.bare[id])} in the bare page (left, top, width, height)`);
    }
    if (!differ.length) {
      say('the nine elements lie at the same places in both pages (within 1 px)');
    }

    for (let round = 0; round < args.runs; ++round) {
      const order = round % 2 ? ['bare', 'ours'] : ['ours', 'bare'];
      for (const scheme of wanted('load') ? ['file', 'http'] : []) {
        for (const name of order) {
          await measureLoad(browser, figures, name, pages[name][scheme], scheme);
        }
      }
      for (const [size, text] of wanted('keys') ? keyTexts : []) {
        for (const name of order) {
          await measureKeys(browser, figures, name, pages[name].file, size, text);
        }
      }
      for (const [kind, text, expected] of wanted('search') ? searches : []) {
        for (const name of order) {
          await measureSearch(browser, figures, name, pages[name].file, kind, text, expected);
        }
      }
      say(`round ${round + 1} of ${args.runs} done ` +
        `(${((Date.now() - started) / 1000).toFixed(0)} s)`);
    }
    figures.profiles = [];
    figures.traces = {ours: [], bare: []};
    if (wanted('load')) {
      for (let run = 0; run < Math.min(args.runs, 5); ++run) {
        figures.profiles.push(await measureProfile(browser, pages.ours.file));
      }
      for (let run = 0; engine === 'chromium' && run < Math.min(args.runs, 5); ++run) {
        for (const name of run % 2 ? ['bare', 'ours'] : ['ours', 'bare']) {
          figures.traces[name].push(await measureTrace(browser, pages[name].file));
        }
      }
    }
    figures.keyProfiles = [];
    for (const [size, text] of wanted('keys') ? keyTexts : []) {
      const perKey = await measureKeyProfile(browser, pages.ours.file, text, 3);
      if (perKey) {
        figures.keyProfiles.push([size, perKey]);
      }
    }
  } finally {
    await browser.close();
  }
  return figures;
}

function printEngine(figures, args, pages) {
  const {keyTexts, searches} = args.workload;
  const rows = [['figure', 'ours', 'bare', 'ratio', 'target']];
  const row = (label, figure, unit, target) => {
    const ours = figures.get(figure, 'ours');
    const bare = figures.get(figure, 'bare');
    const o = ours.length ? median(ours) : null;
    const b = bare.length ? median(bare) : null;
    const notes = [...(figures.notes.get(`${figure}|ours`) || [])];
    const why = o === null ? figures.skippedWhy(figure) : null;
    if (why) {
      notes.push(`none: ${why}`);
    }
    const ratio = o !== null && b ? (o / b).toFixed(2) + 'x' : '-';
    rows.push([label + (notes.length ? ` (ours ${notes.join(', ')})` : ''), format(o, unit),
      format(b, unit), ratio, target || '']);
  };
  row('load to first focus, file:// (ms)', 'load file', 'ms', '<= 1.5x');
  row('load to first focus, http:// (ms)', 'load http', 'ms', '<= 1.5x');
  for (const [size] of keyTexts) {
    row(`key to length field, ${size} (ms)`, `key ${size}|length field`, 'ms', '<= 1.15x');
    row(`  of that in the page's input listeners (ms)`, `key ${size}|input handler`, 'ms');
    row(`key to next frame, ${size} (ms)`, `key ${size}|next frame`, 'ms', '<= 1.15x');
  }
  for (const [kind] of searches) {
    row(`search 1 MiB, ${kind}: click to result (ms)`, `search ${kind}|result field`, 'ms');
    row(`search 1 MiB, ${kind}: to next frame (ms)`, `search ${kind}|next frame`, 'ms');
  }
  for (const name of ['ours', 'bare']) {
    figures.add('size gzip', name, gzipSize(pages[name].path));
    figures.add('size raw', name, readFileSync(pages[name].path).length);
  }
  row('transfer size, gzip -9 (bytes)', 'size gzip', 'B', 'ours <= 100 KB');
  row('page file (bytes)', 'size raw', 'B');
  const n = args.runs;
  console.log('');
  console.log(`${figures.engine} ${figures.version}: medians of ${n} runs (keys: ` +
    `${n * args.keys} presses a size), one key "a" after the text; ratio = ours / bare; load ` +
    `average at the end ${os.loadavg().map((v) => v.toFixed(1)).join(' ')} on ` +
    `${os.cpus().length} CPUs.`);
  console.log(table(rows));

  // performance.now() counts in steps (0.1 ms in Chromium, 1 ms in Firefox) in a page that
  // is not cross-origin isolated, which a key at 10 characters takes only a few of; the
  // steps' jitter averages out in a mean.
  const mean = (values) => values.reduce((a, b) => a + b, 0) / values.length;
  const meanRows = [['key figures as means (the timer\'s steps average out)', 'ours',
    'bare', 'ratio']];
  for (const [size] of keyTexts) {
    for (const part of ['length field', 'next frame']) {
      const ours = figures.get(`key ${size}|${part}`, 'ours');
      const bare = figures.get(`key ${size}|${part}`, 'bare');
      if (ours.length && bare.length) {
        meanRows.push([`key to ${part}, ${size} (ms)`, mean(ours).toFixed(3),
          mean(bare).toFixed(3), (mean(ours) / mean(bare)).toFixed(2) + 'x']);
      }
    }
  }
  if (meanRows.length > 1) {
    console.log('');
    console.log(table(meanRows));
  }

  for (const scheme of ['file', 'http']) {
    const stageRows = [['where the load goes, ' + scheme + '://', 'ours', 'bare']];
    for (const [, label] of STAGES) {
      const ours = figures.get(`stage ${scheme}|${label}`, 'ours');
      const bare = figures.get(`stage ${scheme}|${label}`, 'bare');
      if (ours.length || bare.length) {
        stageRows.push([label + ' (ms)', format(ours.length ? median(ours) : null, 'ms'),
          format(bare.length ? median(bare) : null, 'ms')]);
      }
    }
    const compiles = figures.get(`compile ${scheme}`, 'ours');
    if (compiles.length) {
      stageRows.push(['beside them: WebAssembly.compile, call to module (ms)',
        format(median(compiles), 'ms'), '-']);
      stageRows.push(['  the module there, from the navigation\'s start (ms)',
        format(median(figures.get(`compile end ${scheme}`, 'ours')), 'ms'), '-']);
    }
    console.log('');
    console.log(table(stageRows));
  }
  console.log('(each stage: median time from the stage before; bare: from the page received ' +
    'to the first focus)');
  if (figures.profiles.length) {
    printProfile(figures.profiles);
  }
  if (figures.traces.ours.length) {
    printTraces(figures.traces);
  }
  printKeyProfile(figures.keyProfiles);
}

// The load, the figure the page is built for, of every engine in one table.
function printSummary(all) {
  const rows = [['load to first focus (medians, ms)', 'ours', 'bare', 'ratio', 'target']];
  for (const figures of all) {
    for (const scheme of ['file', 'http']) {
      const ours = figures.get(`load ${scheme}`, 'ours');
      const bare = figures.get(`load ${scheme}`, 'bare');
      if (!ours.length || !bare.length) {
        continue;
      }
      rows.push([`${figures.engine}, ${scheme}://`, format(median(ours), 'ms'),
        format(median(bare), 'ms'), (median(ours) / median(bare)).toFixed(2) + 'x', '<= 1.5x']);
    }
  }
  if (rows.length > 1) {
    console.log('');
    console.log(table(rows));
  }
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  const copies = {ours: probedCopy(args.ours), bare: probedCopy(args.bare)};
  writeBlank(path.dirname(copies.ours));
  writeBlank(path.dirname(copies.bare));
  const urlOf = (url, copy) => url.replace(/[^/]*$/, path.basename(copy));
  const pages = {
    ours: {file: pathToFileURL(copies.ours).href, http: urlOf(args.oursUrl, copies.ours),
      path: args.ours},
    bare: {file: pathToFileURL(copies.bare).href, http: urlOf(args.bareUrl, copies.bare),
      path: args.bare},
  };
  args.workload = workload();
  const all = [];
  let failures = 0;
  for (const engine of args.engines) {
    let figures;
    try {
      figures = await runEngine(engine, args, pages, args.workload);
    } catch (error) {
      process.stderr.write(`figures-web: ${engine}: no figures: ${error.stack || error}\n`);
      failures += 1;
      continue;
    }
    printEngine(figures, args, pages);
    for (const failure of figures.failures) {
      process.stderr.write(`figures-web: ${engine}: wrong value: ${failure}\n`);
    }
    failures += figures.failures.length;
    all.push(figures);
  }
  printSummary(all);
  return failures ? 1 : 0;
}

main().then((code) => {
  process.exitCode = code;
}, (error) => {
  process.stderr.write(`figures-web: ${error.stack || error}\n`);
  process.exitCode = 2;
});
