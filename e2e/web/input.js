// Real input to the page: key events and mouse events through CDP (Input.dispatchKeyEvent
// and Input.dispatchMouseEvent: trusted events, handled as a user's), clicks at the
// elements' centres, and the clipboard filled by the page's own clipboard API before a
// Ctrl+V. Keys are named as playwright names them ('Tab', 'Shift+Tab', 'Enter', ' ').

export class Input {
  constructor(page) {
    this.page = page;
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

  // Each character as a key of the US layout where it has one (a key press with its
  // text), else as text an input method commits (Input.insertText).
  type(text) {
    return this.page.keyboard.type(text);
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
