// The table's cases put together with their implementations: one case per row of the
// length, search and arrow groups (made by the case files from the rows), one per
// scenario (or per edit). A scenario the table lists for the web without an
// implementation here, and one implemented here that the table does not list, are
// failing cases; an entry marked "not_on": {"web": ...} (or {"web:<engine>": ...} for the
// engine of the run) is skipped with its reason.
import {notOnHere} from './table.js';
import {runScenario} from './vocabulary.js';

export class Cases {
  constructor(table, engine) {
    this.table = table;
    // The engine of the run: "not_on" of "web:<engine>" leaves an entry out in it.
    this.engine = engine;
    this.list = [];
    this.implemented = new Map();
  }

  // A case that runs unless its row says why not here.
  row(name, entry, body) {
    const reason = notOnHere(entry, this.engine);
    this.list.push(reason ? {name, skip: reason} : {name, body});
  }

  failing(name, why) {
    this.list.push({name, failure: why});
  }

  // A scenario run once: body().
  scenario(name, body) {
    this.implemented.set(name, {each: false, body});
  }

  // A scenario run for each edit: body(edit), named <name>/<edit>.
  forEachEdit(name, body) {
    this.implemented.set(name, {each: true, body});
  }

  // The scenarios in the table's order, then what the table lacks.
  finish() {
    const listed = new Set();
    for (const entry of this.table.scenarios) {
      const name = entry.name;
      listed.add(name);
      const each = entry.each === 'edit';
      const names = each ? this.table.edits.map((e) => name + '/' + e) : [name];
      let impl = this.implemented.get(name);
      const reason = notOnHere(entry, this.engine);
      if (entry.steps !== undefined) {
        // The table's steps, carried out by the vocabulary; code of the same name is a
        // second implementation, which fails.
        impl = impl ? {twice: true} : {each, body: (edit) => runScenario(entry,
          this.table.routines, edit === undefined ? null : edit)};
      }
      names.forEach((caseName, i) => {
        if (reason) {
          this.list.push({name: caseName, skip: reason});
        } else if (impl && impl.twice) {
          this.failing(caseName, 'e2e/cases.json has steps for this scenario, and the web ' +
            'driver code');
        } else if (!impl) {
          this.failing(caseName, 'e2e/cases.json lists this scenario, but the web driver ' +
            'has no implementation of it');
        } else if (impl.each !== each) {
          this.failing(caseName, each
            ? 'e2e/cases.json runs this scenario for each edit, the web driver once'
            : 'e2e/cases.json runs this scenario once, the web driver for each edit');
        } else {
          const edit = this.table.edits[i];
          this.list.push({name: caseName,
            body: each ? () => impl.body(edit) : () => impl.body()});
        }
      });
    }
    for (const name of this.implemented.keys()) {
      if (!listed.has(name)) {
        this.failing(name, 'the web driver implements this scenario, but e2e/cases.json ' +
          'does not list it in "scenarios"');
      }
    }
    return this.list;
  }
}
