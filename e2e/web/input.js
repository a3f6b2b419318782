// Real input to the page: key events and mouse events through CDP (Input.dispatchKeyEvent
// and Input.dispatchMouseEvent: trusted events, handled as a user's), clicks at the
// elements' centres, and the clipboard filled by the page's own clipboard API before a
// Ctrl+V. Keys are named as playwright names them ('Tab', 'Shift+Tab', 'Enter', ' ').

export class Input {
  constructor(page, cdp) {
    this.page = page;
    this.cdp = cdp;
  }

  press(key, times = 1) {
    return (async () => {
      for (let i = 0; i < times; ++i) {
        await this.page.keyboard.press(key);
      }
    })();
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
  // no key types, as text an input method commits (Input.insertText). Only a focused
  // field takes the text, as with a real keyboard.
  async type(text) {
    for (const c of text) {
      const code = c.codePointAt(0);
      if (code >= 0x20 && code < 0x7f) {
        await this.page.keyboard.press(c);
      } else if (code < 0x20 || code === 0x7f) {
        await this.page.keyboard.insertText(c);
      } else {
        await this.cdp.send('Input.dispatchKeyEvent',
          {type: 'keyDown', key: c, text: c, unmodifiedText: c});
        await this.cdp.send('Input.dispatchKeyEvent', {type: 'keyUp', key: c});
      }
    }
  }

  // An input method's composition (CDP's Input.imeSetComposition: the preedit stands in the
  // field, caret at its end), then the text it commits in its place.
  async compose(preedit, committed) {
    await this.cdp.send('Input.imeSetComposition',
      {text: preedit, selectionStart: preedit.length, selectionEnd: preedit.length});
    await this.cdp.send('Input.insertText', {text: committed});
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
    return this.page.evaluate((t) => navigator.clipboard.writeText(t), text);
  }

  clipboard() {
    return this.page.evaluate(() => navigator.clipboard.readText());
  }
}
