// Real input to the page through the engine's own input (engines.js): key and mouse events
// through CDP in Chromium, WebDriver BiDi's input actions in Firefox and classic
// WebDriver's actions in WebKit (trusted events, handled as a user's), clicks at the
// elements' centres, and the clipboard filled by the engine's means before a Ctrl+V (see
// engines.js: the page's clipboard API in Chromium and Firefox, the X clipboard of
// WebKit's own display). Keys are named as playwright names them ('Tab', 'Shift+Tab',
// 'Enter', ' ').

export class Input {
  constructor(page) {
    this.page = page;
  }

  async press(key, times = 1) {
    for (let i = 0; i < times; ++i) {
      await this.page.keyboard.press(key);
    }
  }

  down(key) {
    return this.page.keyboard.down(key);
  }

  up(key) {
    return this.page.keyboard.up(key);
  }

  // Each character as a key: printable ASCII as the key of the US layout that gives it;
  // any other character as the key of a layout that has it (a key event that carries
  // the character as its text, as a German keyboard's ä does); a control character, which
  // no key types, as text an input method commits (Chromium's Input.insertText; the
  // other engines have no input method and send it as a key's value). Only a focused
  // field takes the text, as with a real keyboard.
  async type(text) {
    for (const c of text) {
      const code = c.codePointAt(0);
      if (code >= 0x20 && code < 0x7f) {
        await this.page.keyboard.press(c);
      } else if (code < 0x20 || code === 0x7f) {
        await this.page.keyboard.insertText(c);
      } else {
        await this.page.keyboard.character(c);
      }
    }
  }

  // An input method's composition (CDP's Input.imeSetComposition: the preedit stands in the
  // field, caret at its end), then the text it commits in its place.
  // Chromium's only: the other engines' protocols have no input method.
  async compose(preedit, committed) {
    const cdp = this.page.cdp;
    if (!cdp) {
      throw new Error('no input method to compose with in ' + this.page.engine);
    }
    await cdp.send('Input.imeSetComposition',
      {text: preedit, selectionStart: preedit.length, selectionEnd: preedit.length});
    await cdp.send('Input.insertText', {text: committed});
  }

  // A big text in one go, as an input method commits it.
  insert(text) {
    return this.page.keyboard.insertText(text);
  }

  click(x, y, options = {}) {
    return this.page.mouse.click(x, y, options);
  }

  async drag(from, to) {
    const mouse = this.page.mouse;
    await mouse.move(from.x, from.y);
    await mouse.down();
    await mouse.move(to.x, to.y, {steps: 4});
    await mouse.up();
  }

  setClipboard(text) {
    return this.page.setClipboard(text);
  }

  clipboard() {
    return this.page.clipboard();
  }
}
