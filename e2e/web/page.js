// The page under test in one of Debian's browser engines (engines.js: Chromium, Firefox or
// WebKit), and what it shows, read back from the DOM and from the engine's accessibility
// tree (Chromium: CDP; WebKit: WebDriver's computed label and role). One browser serves the
// run; each case opens the page afresh in a context of its own (its own clipboard in
// Chromium and Firefox, its own MiniBrowser in WebKit: nothing kept between cases).
import {pathToFileURL} from 'node:url';
import {launch} from './engines.js';

// The page compiles its wasm as it loads, which takes longer than a state change.
export const START_WAIT_MS = 20000;

// The engine of the run, set by the suite from WORTSUCHE_E2E_ENGINE.
export const browserConfig = {engine: 'chromium'};
let browser = null;

export async function launchBrowser() {
  if (!browser) {
    browser = await launch(browserConfig.engine);
  }
  return browser;
}

export async function closeBrowser() {
  if (browser) {
    const b = browser;
    browser = null;
    await b.close();
  }
}

export class App {
  constructor(page) {
    this.page = page;
    this.engine = page.engine;
    // Chromium's DevTools session; null in the other engines.
    this.cdp = page.cdp;
    // What the page reported that no case asked for: script errors and console errors.
    this.errors = [];
    page.onPageError((message) => this.errors.push('page error: ' + message));
    page.onConsole((message) => {
      if (message.type === 'error') {
        this.errors.push('console error: ' + message.text);
      }
    });
  }

  static async open(file) {
    const b = await launchBrowser();
    const page = await b.newPage({width: 640, height: 480});
    const app = new App(page);
    try {
      await page.goto(pathToFileURL(file).href);
    } catch (error) {
      await page.close();
      throw error;
    }
    return app;
  }

  async close() {
    await this.page.close();
  }

  evaluate(f, arg) {
    return this.page.evaluate(f, arg);
  }

  // The text of a field, or null where there is no such field (any more).
  text(name) {
    return this.evaluate((id) => {
      const e = document.getElementById(id);
      return e ? e.value : null;
    }, name);
  }

  // The element with the keyboard focus: its id, or its tag where it has none.
  focusName() {
    return this.evaluate(() => {
      const e = document.activeElement;
      if (!e) {
        return null;
      }
      return e.id || e.tagName.toLowerCase() + (e.textContent ? ' ' + e.textContent : '');
    });
  }

  // [start, end] of a field's selection ([caret, caret] without one), and its direction.
  async selection(name) {
    const s = await this.selectionWithDirection(name);
    return s && [s.start, s.end];
  }

  selectionWithDirection(name) {
    return this.evaluate((id) => {
      const e = document.getElementById(id);
      if (!e) {
        return null;
      }
      return {start: e.selectionStart, end: e.selectionEnd, direction: e.selectionDirection};
    }, name);
  }

  // Each control's box within the form's client area, the client area's size, whether
  // it shows and is enabled, and the caption (a field's text, else its text content).
  layout() {
    return this.evaluate(() => {
      const form = document.querySelector('.wortsuche-form');
      if (!form) {
        return null;
      }
      const f = form.getBoundingClientRect();
      const left = f.left + form.clientLeft;
      const top = f.top + form.clientTop;
      const controls = {};
      for (const e of form.children) {
        const r = e.getBoundingClientRect();
        const style = getComputedStyle(e);
        controls[e.id] = {
          tag: e.tagName.toLowerCase(),
          x: r.left - left, y: r.top - top, w: r.width, h: r.height,
          caption: e.tagName === 'INPUT' ? e.value : e.textContent,
          shown: style.visibility === 'visible' && style.display !== 'none' &&
            getComputedStyle(form).visibility === 'visible',
          enabled: !e.disabled,
          // A caption wider than its box is cut off.
          textWidth: e.scrollWidth, boxWidth: e.clientWidth,
        };
      }
      return {id: form.id, width: form.clientWidth, height: form.clientHeight, controls};
    });
  }

  // The centre of an element in the page's coordinates (where page.mouse clicks).
  center(name) {
    return this.evaluate((id) => {
      const e = document.getElementById(id);
      if (!e) {
        return null;
      }
      const r = e.getBoundingClientRect();
      return {x: r.left + r.width / 2, y: r.top + r.height / 2, left: r.left, top: r.top,
        right: r.right, bottom: r.bottom};
    }, name);
  }

  // The button's default look: its class and the key announced for it, both or neither;
  // a description of the mismatch where only one of them is there.
  defaultLook(name) {
    return this.evaluate((id) => {
      const e = document.getElementById(id);
      const drawn = e.classList.contains('wortsuche-default');
      const announced = e.getAttribute('aria-keyshortcuts') === 'Enter';
      return drawn === announced ? drawn
        : 'class wortsuche-default ' + drawn + ', aria-keyshortcuts Enter ' + announced;
    }, name);
  }

  // The accessible name of an element as the engine computes it, and where it comes from:
  // {name, source, from, role}. Chromium (CDP): `source` the kind (CDP's type/nativeSource/
  // attribute of the name source used), `from` the id of the element that gave it, where
  // one did. WebKit (WebDriver's computed label and role): {name, role} only.
  async accessibleName(id) {
    if (this.engine === 'webkit') {
      return this.page.computedNameAndRole(id);
    }
    const {root} = await this.cdp.send('DOM.getDocument', {depth: 0});
    const {nodeId} = await this.cdp.send('DOM.querySelector',
      {nodeId: root.nodeId, selector: '#' + cssEscape(id)});
    if (!nodeId) {
      return null;
    }
    const {nodes} = await this.cdp.send('Accessibility.getPartialAXTree',
      {nodeId, fetchRelatives: false});
    const node = nodes.find((n) => !n.ignored) || nodes[0];
    const name = node && node.name;
    if (!name) {
      return {name: null, role: node && node.role && node.role.value};
    }
    const used = (name.sources || []).find((s) => (s.value || s.nativeSourceValue) &&
      !s.superseded && !s.invalid);
    let source = null;
    let from = null;
    if (used) {
      source = used.nativeSource || used.attribute || used.type;
      const related = (used.nativeSourceValue || used.attributeValue || {}).relatedNodes || [];
      if (related.length > 0 && related[0].backendDOMNodeId) {
        const {object} = await this.cdp.send('DOM.resolveNode',
          {backendNodeId: related[0].backendDOMNodeId});
        const {result} = await this.cdp.send('Runtime.callFunctionOn',
          {objectId: object.objectId, functionDeclaration: 'function() { return this.id; }',
            returnByValue: true});
        from = result.value;
      }
    }
    return {name: name.value, source, from, role: node.role && node.role.value};
  }

  // The exit code the page shows once the program has ended, or null while it runs.
  exitCode() {
    return this.evaluate(() => {
      const code = document.documentElement.dataset.exitCode;
      return code === undefined ? null : code;
    });
  }

  endedText() {
    return this.evaluate(() => {
      const e = document.getElementById('wortsuche-ended');
      return e && !e.hidden ? e.textContent : null;
    });
  }

  // The error prompt: its title, message and buttons, and the focused element in it.
  prompt() {
    return this.evaluate(() => {
      const d = document.querySelector('dialog.wortsuche-prompt');
      if (!d) {
        return null;
      }
      const h = d.querySelector('h1');
      const p = d.querySelector('p');
      return {
        open: d.open, modal: d.matches(':modal'), role: d.getAttribute('role'),
        title: h && h.textContent, message: p && p.textContent,
        buttons: [...d.querySelectorAll('button')].map((b) => b.textContent),
        focused: d.contains(document.activeElement) ? document.activeElement.textContent : null,
      };
    });
  }

  // The centre of the prompt's button with this caption.
  promptButton(caption) {
    return this.evaluate((text) => {
      const b = [...document.querySelectorAll('dialog.wortsuche-prompt button')]
        .find((e) => e.textContent === text);
      if (!b) {
        return null;
      }
      const r = b.getBoundingClientRect();
      return {x: r.left + r.width / 2, y: r.top + r.height / 2};
    }, caption);
  }

  screenshot(path) {
    return this.page.screenshot(path);
  }
}

function cssEscape(id) {
  return id.replace(/[^A-Za-z0-9_-]/g, (c) => '\\' + c.codePointAt(0).toString(16) + ' ');
}
