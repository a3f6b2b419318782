// The case table e2e/cases.json as this driver reads it: the window and its controls, the
// rows of the length, search and arrow cases and the names of the other cases. A table
// with an unknown key, a missing one or a value of the wrong kind is refused with the
// list of its problems, as the Wine driver refuses it.
import {readFileSync} from 'node:fs';

// The name of this platform in the table's "not_on": "web" for every engine, and
// "web:<engine>" for one of them (engines.js's names).
export const PLATFORM = 'web';
export const ENGINE_PLATFORMS = ['web:chromium', 'web:firefox', 'web:webkit'];
const PLATFORMS = ['wine', 'linux', 'wayland', 'web'].concat(ENGINE_PLATFORMS);
const KINDS = ['label', 'edit', 'button'];

class Reader {
  constructor() {
    this.problems = [];
  }

  problem(where, what) {
    this.problems.push(where + ': ' + what);
  }

  object(value, where, required, optional) {
    if (value === null || typeof value !== 'object' || Array.isArray(value)) {
      this.problem(where, 'must be an object');
      return false;
    }
    let ok = true;
    for (const key of required) {
      if (!(key in value)) {
        this.problem(where, 'lacks "' + key + '"');
        ok = false;
      }
    }
    for (const key of Object.keys(value)) {
      if (!required.includes(key) && !optional.includes(key)) {
        this.problem(where, 'unknown key "' + key + '"');
        ok = false;
      }
    }
    return ok;
  }

  kind(value, key, test, what, where) {
    if (key in value && !test(value[key])) {
      this.problem(where, '"' + key + '" must be ' + what);
    }
  }

  string(value, key, where, nonEmpty = false) {
    this.kind(value, key, (v) => typeof v === 'string' && (!nonEmpty || v !== ''),
      nonEmpty ? 'a non-empty string' : 'a string', where);
  }

  integer(value, key, where, orNull = false) {
    this.kind(value, key, (v) => Number.isInteger(v) || (orNull && v === null),
      orNull ? 'an integer or null' : 'an integer', where);
  }

  notOn(value, where) {
    if (!('not_on' in value)) {
      return;
    }
    const at = where + ' not_on';
    if (this.object(value.not_on, at, [], PLATFORMS)) {
      for (const platform of Object.keys(value.not_on)) {
        this.string(value.not_on, platform, at, true);
      }
    }
  }

  rows(data, key, required, optional, each) {
    const rows = data[key];
    if (!Array.isArray(rows)) {
      this.problem(key, 'must be an array');
      return [];
    }
    const labels = new Set();
    rows.forEach((row, i) => {
      const where = key + '[' + i + ']';
      if (this.object(row, where, required, optional.concat(['not_on']))) {
        this.notOn(row, where);
        each(row, where);
        const label = 'name' in row ? row.name : row.label;
        if (labels.has(label)) {
          this.problem(where, 'repeats ' + JSON.stringify(label));
        }
        labels.add(label);
      }
    });
    return rows;
  }
}

// A row's text: "typed", or "typed_utf16" (a list of UTF-16 units, for lone surrogates).
export function rowText(row) {
  if (row.typed_utf16 !== undefined) {
    return String.fromCharCode(...row.typed_utf16);
  }
  return row.typed;
}

export function loadTable(path) {
  const r = new Reader();
  let data;
  try {
    data = JSON.parse(readFileSync(path, 'utf8'));
  } catch (error) {
    return {error: path + ': ' + error.message};
  }
  if (!r.object(data, 'the table', ['window', 'controls', 'length', 'search', 'arrows',
    'scenarios'], ['routines'])) {
    return {error: r.problems.join('\n')};
  }
  const window = data.window;
  if (r.object(window, 'window', ['caption', 'left', 'top', 'client_width', 'client_height'],
    [])) {
    r.string(window, 'caption', 'window', true);
    for (const key of ['left', 'top', 'client_width', 'client_height']) {
      r.integer(window, key, 'window');
    }
  }
  const controls = r.rows(data, 'controls', ['name', 'kind', 'left', 'top', 'width', 'height',
    'caption', 'tab_order'], ['label'], (c, where) => {
    r.string(c, 'name', where, true);
    r.kind(c, 'kind', (v) => KINDS.includes(v), 'one of ' + KINDS.join(', '), where);
    r.integer(c, 'left', where);
    r.integer(c, 'top', where);
    r.integer(c, 'width', where, true);
    r.integer(c, 'height', where, true);
    r.string(c, 'caption', where);
    r.integer(c, 'tab_order', where, true);
    if (c.kind === 'edit' && typeof c.label !== 'string') {
      r.problem(where, 'an edit needs "label", the label that names it');
    }
  });
  const byName = new Map(controls.map((c) => [c.name, c]));
  for (const c of controls) {
    if (c.label !== undefined && (!byName.has(c.label) || byName.get(c.label).kind !== 'label')) {
      r.problem('controls ' + c.name, '"label" names no label: ' + JSON.stringify(c.label));
    }
    if (c.left + (c.width || 0) > window.client_width ||
        c.top + (c.height || 0) > window.client_height) {
      r.problem('controls ' + c.name, 'reaches past the client area');
    }
  }
  const length = r.rows(data, 'length', ['label', 'bytes'], ['typed', 'typed_utf16'],
    (row, where) => {
      r.string(row, 'label', where, true);
      r.integer(row, 'bytes', where);
      if (('typed' in row) === ('typed_utf16' in row)) {
        r.problem(where, 'needs exactly one of "typed" and "typed_utf16"');
      }
      r.string(row, 'typed', where);
      r.kind(row, 'typed_utf16', (v) => Array.isArray(v) &&
        v.every((u) => Number.isInteger(u) && u >= 0 && u <= 0xffff),
      'a list of UTF-16 units', where);
    });
  const search = r.rows(data, 'search', ['label', 'string', 'word', 'expected'], ['keyboard'],
    (row, where) => {
      r.string(row, 'label', where, true);
      r.string(row, 'string', where);
      r.string(row, 'word', where);
      r.string(row, 'expected', where, true);
      r.kind(row, 'keyboard', (v) => typeof v === 'boolean', 'true or false', where);
    });
  const arrows = r.rows(data, 'arrows', ['label', 'key', 'to'], [], (row, where) => {
    r.string(row, 'label', where, true);
    r.kind(row, 'key', (v) => ['Left', 'Up', 'Right', 'Down'].includes(v),
      'Left, Up, Right or Down', where);
    r.kind(row, 'to', (v) => byName.has(v), 'a control of the table', where);
  });
  const scenarios = r.rows(data, 'scenarios', ['name'], ['each', 'steps'], (row, where) => {
    r.string(row, 'name', where, true);
    r.kind(row, 'each', (v) => v === 'edit', '"edit"', where);
    r.kind(row, 'steps', Array.isArray, 'a list of steps', where);
  });
  const routines = data.routines || {};
  if (r.object(routines, 'routines', [], Object.keys(routines))) {
    for (const name of Object.keys(routines)) {
      r.kind(routines, name, Array.isArray, 'a list of steps', 'routines');
    }
  }
  if (r.problems.length > 0) {
    return {error: r.problems.join('\n')};
  }
  const tabOrder = controls.filter((c) => c.tab_order !== null)
    .sort((a, b) => a.tab_order - b.tab_order).map((c) => c.name);
  return {
    window, controls, byName, length, search, arrows, scenarios, routines, tabOrder,
    edits: controls.filter((c) => c.kind === 'edit').map((c) => c.name),
    labels: controls.filter((c) => c.kind === 'label').map((c) => c.name),
    nextInTabOrder(name, step) {
      const i = tabOrder.indexOf(name);
      const n = tabOrder.length;
      return tabOrder[(((i + step) % n) + n) % n];
    },
  };
}

// Why an entry of the table is left out in this engine, as the skip says it, or undefined
// if it runs: "not in webkit: ..." (the engine's own reason, where it has one) or "not on
// the web: ..." (every engine's).
export function notOnHere(entry, engine) {
  const notOn = entry.not_on || {};
  const own = notOn[PLATFORM + ':' + engine];
  if (own !== undefined) {
    return 'not in ' + engine + ': ' + own;
  }
  return notOn[PLATFORM] === undefined ? undefined : 'not on the web: ' + notOn[PLATFORM];
}
