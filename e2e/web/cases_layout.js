// The form as it comes up: the controls at their designed places within the form block,
// their sizes (an edit's height the font's, as AutoSize asks), captions and states, the
// page's title, and the names an assistive tool reads.
import {check, checkEq, require, describe, out} from './check.js';
import {withApp, config} from './driver.js';

// The design's margins right of and below its controls, kept where the form grows.
const DESIGN_RIGHT_MARGIN = 8;
const DESIGN_BOTTOM_MARGIN = 15;

// Where control `c` must be, given the controls shown: where it was designed, but for a
// field whose label (as shown) is taller than the gap above it, which moves down to the
// label's bottom (the rule the Linux driver holds its window to).
function expectedPlace(c, shown) {
  const label = c.kind === 'edit' ? shown[c.label] : undefined;
  if (label !== undefined && label.y + label.h > c.top) {
    return [c.left, label.y + label.h];
  }
  return [c.left, c.top];
}

function expectedClientSize(window, shown) {
  const boxes = Object.values(shown);
  const right = Math.max(...boxes.map((b) => b.x + b.w));
  const bottom = Math.max(...boxes.map((b) => b.y + b.h));
  return [right > window.client_width ? right + DESIGN_RIGHT_MARGIN : window.client_width,
    bottom > window.client_height ? bottom + DESIGN_BOTTOM_MARGIN : window.client_height];
}

const box = (b) => '(' + b.x + ',' + b.y + ' ' + b.w + 'x' + b.h + ')';

export function layoutCases(cases, table) {
  cases.scenario('layout/controls', () => withApp(async (app) => {
    checkEq(await app.evaluate(() => document.title), table.window.caption, 'document.title');
    const shown = await app.layout();
    require(shown !== null, 'the page shows a form');
    checkEq(shown.id, 'Form1', 'the form block\'s id');
    checkEq(Object.keys(shown.controls).sort(), table.controls.map((c) => c.name).sort(),
      'the ids of the form\'s children');
    // The height an edit of the form's font has by itself: what AutoSize gives it.
    const fontHeight = await app.evaluate(() => {
      const form = document.querySelector('.wortsuche-form');
      const probe = document.createElement('input');
      probe.type = 'text';
      probe.style.visibility = 'hidden';
      form.appendChild(probe);
      const h = probe.getBoundingClientRect().height;
      probe.remove();
      return h;
    });
    out('    an edit in the form\'s font is ' + fontHeight + ' px high');
    const boxes = {};
    for (const c of table.controls) {
      const s = shown.controls[c.name];
      require(s !== undefined, c.name + ' is in the form');
      boxes[c.name] = s;
    }
    for (const c of table.controls) {
      const n = c.name;
      const s = boxes[n];
      checkEq([s.x, s.y], expectedPlace(c, boxes), n + ' place');
      checkEq(s.tag, {label: 'label', edit: 'input', button: 'button'}[c.kind], n + ' element');
      if (c.width !== null) {
        checkEq(n + ' width ' + s.w, n + ' width ' + c.width, 'width');
      } else {
        check(s.w > 0, n + ' width ' + s.w + ' > 0');
      }
      if (c.height !== null) {
        checkEq(n + ' height ' + s.h, n + ' height ' + c.height, 'height');
      } else if (c.kind === 'edit') {
        checkEq(n + ' height ' + s.h, n + ' height ' + fontHeight, 'height (AutoSize)');
      } else {
        check(s.h > 0, n + ' height ' + s.h + ' > 0');
      }
      checkEq(n + ' ' + describe(s.caption), n + ' ' + describe(c.caption), 'caption');
      check(s.shown, n + ' is shown');
      check(s.enabled, n + ' is enabled');
      if (c.kind === 'label') {
        out('    ' + n + ' ' + describe(c.caption) + ': text ' + s.textWidth + ' px, label ' +
          s.boxWidth + ' px');
        check(s.textWidth <= s.boxWidth, n + ' (' + s.boxWidth + ' px) at least as wide as ' +
          'its text (' + s.textWidth + ' px)');
      }
    }
    checkEq([shown.width, shown.height], expectedClientSize(table.window, boxes),
      'the form block\'s client size');
    for (const [n, b] of Object.entries(boxes)) {
      check(b.x >= 0 && b.y >= 0 && b.x + b.w <= shown.width && b.y + b.h <= shown.height,
        n + ' ' + box(b) + ' inside the client area ' + shown.width + 'x' + shown.height);
    }
    const names = Object.keys(boxes);
    names.forEach((n, i) => {
      const a = boxes[n];
      for (const f of names.slice(i + 1)) {
        const b = boxes[f];
        const overlap = a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
        check(!overlap, n + ' ' + box(a) + ' and ' + f + ' ' + box(b) + ' do not overlap');
      }
    });
  }));

  // An edit is named by its label (the label's `for`), the button by its caption. WebKit's
  // WebDriver gives the computed name and role, not where the name comes from.
  cases.scenario('accessibility/edit_names', () => withApp(async (app) => {
    const whence = app.engine === 'chromium';
    if (!whence) {
      out('    ' + app.engine + ': the name and the role as the engine computes them; ' +
        'where the name comes from is not read (WebDriver names no source)');
    }
    for (const c of table.controls) {
      let want;
      if (c.kind === 'edit') {
        const label = config.table.byName.get(c.label);
        want = {name: label.caption, source: 'labelfor', from: c.label, role: 'textbox'};
      } else if (c.kind === 'button') {
        want = {name: c.caption, source: 'contents', from: null, role: 'button'};
      } else {
        continue;
      }
      if (!whence) {
        want = {name: want.name, role: want.role};
      }
      checkEq(await app.accessibleName(c.name), want, c.name + ' accessible name');
    }
  }));
}
