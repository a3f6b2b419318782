// The length field: the UTF-8 byte count of the string field, live on every change; one
// case per row of the table's length group (its scenarios are steps of the table).
import {checkEventually} from './check.js';
import {rowText} from './table.js';
import {withApp, STRING, LENGTH} from './driver.js';

export function lengthCases(cases, table) {
  for (const row of table.length) {
    cases.row('length/unicode/' + row.label, row, () => withApp(async (app, input) => {
      const typed = rowText(row);
      await input.type(typed);
      await checkEventually(() => app.text(STRING), typed, STRING);
      await checkEventually(() => app.text(LENGTH), String(row.bytes), LENGTH);
    }));
  }
}
