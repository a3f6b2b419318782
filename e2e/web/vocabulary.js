// The steps of the case table's scenarios (the vocabulary of e2e/README.md), carried out on
// the page: keys by playwright's names through CDP, clicks at the elements' boxes, the
// clipboard by the page's clipboard API, and what the controls show read from the DOM.
import {CaseAbort, WAIT_MS, describe, fail, require, requireEventually} from './check.js';
import {withApp, mixedTextOfUtf8Size, whole, caretAtEnd, kindOf, config, settle, editState,
  charPoint} from './driver.js';

// The table's key names as playwright's; a letter is itself.
const KEYS = {
  Tab: 'Tab', Enter: 'Enter', Escape: 'Escape', Backspace: 'Backspace', Delete: 'Delete',
  Home: 'Home', End: 'End', Left: 'ArrowLeft', Right: 'ArrowRight', Up: 'ArrowUp',
  Down: 'ArrowDown', Space: ' ', F4: 'F4',
};
const MODIFIERS = {Shift: 'Shift', Ctrl: 'Control', Alt: 'Alt'};

// A step the driver cannot read: the case fails with it.
class StepError extends Error {}

function keyName(name) {
  if (name in KEYS) {
    return KEYS[name];
  }
  if (/^[A-Z]$/.test(name)) {
    return name;
  }
  throw new StepError('no key ' + describe(name));
}

// 'Shift+Tab' as playwright names it: 'Shift+Tab'.
function chord(spec) {
  const parts = spec.split('+');
  const key = keyName(parts.pop());
  const mods = parts.map((m) => {
    if (!(m in MODIFIERS)) {
      throw new StepError('no modifier ' + describe(m) + ' in ' + describe(spec));
    }
    return MODIFIERS[m];
  });
  return mods.concat([key]).join('+');
}

// A text of the table: a string, or a generated one ({mixed_utf8_bytes: N}).
function textValue(v) {
  if (typeof v === 'string') {
    return v;
  }
  if (v !== null && typeof v === 'object' && Object.keys(v).join() === 'mixed_utf8_bytes') {
    return mixedTextOfUtf8Size(v.mixed_utf8_bytes);
  }
  throw new StepError('no text: ' + describe(v));
}

function known(step, keys) {
  const unknown = Object.keys(step).filter((k) => !keys.includes(k));
  if (unknown.length > 0) {
    throw new StepError('step ' + Object.keys(step)[0] + ': unknown key ' + unknown.join(', '));
  }
}

const SELECTIONS = {all: whole, end: caretAtEnd};

// One scenario's run on the page: the edit of an "each": "edit" scenario, and the keys it
// holds, let go when it ends.
class Run {
  constructor(app, input, routines, edit) {
    this.app = app;
    this.input = input;
    this.routines = routines;
    this.edit = edit;
    this.held = [];
  }

  ctl(name) {
    const steps = {$edit: 0, $next: 1, $previous: -1};
    if (name in steps) {
      if (this.edit === null) {
        throw new StepError(name + ' outside a scenario run for each edit');
      }
      return config.table.nextInTabOrder(this.edit, steps[name]);
    }
    if (!config.table.byName.has(name)) {
      throw new StepError('no control ' + describe(name));
    }
    return name;
  }

  async release() {
    for (const key of this.held) {
      await this.input.up(key);
    }
  }

  async steps(list) {
    for (const step of list) {
      await this.step(step);
    }
  }

  async step(step) {
    const word = step !== null && typeof step === 'object' ? Object.keys(step)[0] : undefined;
    const act = {
      type: () => this.type(step), press: () => this.press(step), hold: () => this.hold(step),
      release: () => this.letGo(step), click: () => this.click(step), drag: () => this.drag(step),
      paste: () => this.paste(step), do: () => this.routine(step),
      repeat: () => this.repeat(step), 'for_edit': () => this.forEdit(step),
      expect: () => this.expect(step),
    }[word];
    if (!act) {
      throw new StepError('no step ' + describe(word === undefined ? step : word));
    }
    await act();
  }

  type(step) {
    known(step, ['type']);
    return this.input.type(textValue(step.type));
  }

  async press(step) {
    known(step, ['press', 'times', 'until_focus']);
    const key = chord(step.press);
    if (step.until_focus === undefined) {
      await this.input.press(key, step.times || 1);
      return;
    }
    const target = this.ctl(step.until_focus);
    for (let i = 0; i < config.table.tabOrder.length; ++i) {
      const before = await this.app.focusName();
      if (before === target) {
        return;
      }
      await this.input.press(key);
      await requireEventually(async () => (await this.app.focusName()) !== before, true,
        step.press + ' moves the focus on from ' + before);
    }
    await requireEventually(() => this.app.focusName(), target,
      'focus after ' + step.press + ' until ' + target);
  }

  async hold(step) {
    known(step, ['hold']);
    const key = keyName(step.hold);
    await this.input.down(key);
    this.held.push(key);
  }

  async letGo(step) {
    known(step, ['release']);
    const key = keyName(step.release);
    await this.input.up(key);
    this.held = this.held.filter((k) => k !== key);
  }

  // An edit near its right end (past a short text: the caret goes to the end), anything
  // else at its middle.
  async click(step) {
    known(step, ['click', 'at', 'on', 'count']);
    const name = this.ctl(step.click);
    if (step.at !== undefined) {
      const p = await charPoint(this.app, name, step.at, false);
      await this.input.click(p.x, p.y);
      return;
    }
    if (step.on !== undefined) {
      const p = await charPoint(this.app, name, step.on, true);
      await this.input.click(p.x, p.y, {clickCount: step.count || 1});
      return;
    }
    const c = await this.app.center(name);
    require(c !== null, name + ' is there');
    await this.input.click(kindOf(name) === 'edit' ? c.right - 5 : c.x, c.y);
  }

  async drag(step) {
    known(step, ['drag', 'from', 'to']);
    const name = this.ctl(step.drag);
    const a = await charPoint(this.app, name, step.from, false);
    const b = await charPoint(this.app, name, step.to, false);
    await this.input.drag(a, b);
  }

  async paste(step) {
    known(step, ['paste']);
    const text = textValue(step.paste);
    await this.input.setClipboard(text);
    require((await this.input.clipboard()) === text, 'the clipboard holds the text');
    await this.input.press('Control+V');
  }

  routine(step) {
    known(step, ['do']);
    const steps = this.routines[step.do];
    if (!steps) {
      throw new StepError('no routine ' + describe(step.do));
    }
    return this.steps(steps);
  }

  async repeat(step) {
    known(step, ['repeat', 'steps']);
    for (let i = 0; i < step.repeat; ++i) {
      await this.steps(step.steps);
    }
  }

  forEdit(step) {
    known(step, ['for_edit']);
    if (this.edit === null) {
      throw new StepError('for_edit outside a scenario run for each edit');
    }
    return this.steps(step.for_edit[this.edit] || []);
  }

  async expect(step) {
    known(step, ['expect']);
    const e = step.expect;
    known(e, ['focus', 'field', 'text', 'caret', 'selection', 'texts', 'default_look', 'window',
      'within_s']);
    const wait = e.within_s !== undefined ? e.within_s * 1000 : WAIT_MS;
    const app = this.app;
    if (e.focus !== undefined) {
      await requireEventually(() => app.focusName(), this.ctl(e.focus), 'focus', wait);
    }
    if (e.caret !== undefined) {
      await this.expectState(e, wait);
    } else if (e.field !== undefined) {
      const field = this.ctl(e.field);
      if (e.text !== undefined) {
        await requireEventually(() => app.text(field), textValue(e.text), field, wait);
      }
      if (e.selection !== undefined) {
        const selection = SELECTIONS[e.selection];
        if (!selection) {
          throw new StepError('no selection ' + describe(e.selection));
        }
        const shown = await app.text(field);
        await requireEventually(() => app.selection(field), selection(shown),
          field + ' selection (of ' + describe(shown) + ')', wait);
      }
    }
    if (e.field === undefined && (e.text !== undefined || e.selection !== undefined)) {
      throw new StepError('expect: text and selection are a field\'s');
    }
    for (const [name, want] of Object.entries(e.texts || {})) {
      const field = this.ctl(name);
      await requireEventually(() => app.text(field), textValue(want), field, wait);
    }
    if (e.default_look !== undefined) {
      const buttons = config.table.controls.filter((c) => c.kind === 'button').map((c) => c.name);
      const want = e.default_look === null ? [] : [this.ctl(e.default_look)];
      await requireEventually(async () => {
        const lit = [];
        for (const b of buttons) {
          const look = await app.defaultLook(b);
          if (look !== false) {
            lit.push(look === true ? b : b + ' (' + look + ')');
          }
        }
        return lit;
      }, want, 'the buttons with the default look', wait);
    }
    if (e.window !== undefined) {
      if (e.window !== 'open') {
        throw new StepError('no window state ' + describe(e.window));
      }
      require((await app.exitCode()) === null, 'the program runs (no exit code shown)');
      require((await app.layout()) !== null, 'the form is still there');
    }
  }

  // A field's text, caret and selection at once, read after the page has handled the input
  // sent so far (a step that must change nothing is read after it).
  async expectState(e, wait) {
    if (e.field === undefined || e.text === undefined || e.selection === undefined) {
      throw new StepError('expect: a caret goes with a field\'s text and selection');
    }
    const field = this.ctl(e.field);
    await settle(this.app);
    await requireEventually(() => editState(this.app, field), [textValue(e.text), e.caret,
      e.selection], field + ' (text, caret, selection)', wait);
  }
}

// A scenario of the table with "steps": a fresh page, the steps, the end.
export function runScenario(entry, routines, edit = null) {
  return withApp(async (app, input) => {
    const run = new Run(app, input, routines, edit);
    try {
      await run.steps(entry.steps);
    } catch (error) {
      if (!(error instanceof StepError)) {
        throw error;
      }
      fail('e2e/cases.json, scenario ' + entry.name + ': ' + error.message);
      throw new CaseAbort();
    } finally {
      await run.release();
    }
  });
}
