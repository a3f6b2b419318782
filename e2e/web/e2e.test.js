// The web end-to-end suite: the cases of e2e/cases.json on the real page in one of
// Debian's browser engines (Chromium, Firefox or WebKit), with real input. Run by scripts/e2e-web.sh BUILD_DIR, or as
//   WORTSUCHE_WEB_BUILD=build/web node --test --test-reporter=dot e2e/web/e2e.test.js
// Environment: WORTSUCHE_WEB_BUILD (the web build tree), WORTSUCHE_E2E_ENGINE (chromium,
// the default, firefox or webkit), WORTSUCHE_E2E_FILTER (cases whose
// name contains one of its comma-separated parts), WORTSUCHE_E2E_SEED (the soak's seed),
// WORTSUCHE_E2E_SCREENSHOT (a PNG of the page after a search), WORTSUCHE_E2E_SUMMARY
// (a file that gets the summary line), WORTSUCHE_E2E_LIST=1 (name the cases only),
// WORTSUCHE_E2E_CASES (another case table than e2e/cases.json).
import {test, after} from 'node:test';
import {existsSync, writeFileSync} from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {beginCase, caseFailures, CaseAbort, out} from './check.js';
import {browserConfig, closeBrowser} from './page.js';
import {checkEngine} from './engines.js';
import {config} from './driver.js';
import {loadTable} from './table.js';
import {Cases} from './cases.js';
import {layoutCases} from './cases_layout.js';
import {startupCases} from './cases_startup.js';
import {lengthCases} from './cases_length.js';
import {searchCases} from './cases_search.js';
import {keyCases} from './cases_keys.js';
import {editingCases} from './cases_editing.js';
import {noformCases} from './cases_noform.js';
import {soakCases} from './cases_soak.js';
import {policyCases} from './cases_policy.js';
import {takeScreenshot} from './screenshot.js';

const here = path.dirname(fileURLToPath(import.meta.url));
// A closed pipe (the listing into `head`) ends the output quietly.
process.stdout.on('error', (error) => {
  if (error.code === 'EPIPE') {
    process.exit(0);
  }
  throw error;
});
const env = process.env;
const build = path.resolve(env.WORTSUCHE_WEB_BUILD || path.join(here, '../../build/web'));
config.app = path.join(build, 'app/wortsuche.html');
config.noform = path.join(build, 'app/wortsuche_noform.html');
if (env.WORTSUCHE_E2E_SEED && !/^[0-9]+$/.test(env.WORTSUCHE_E2E_SEED)) {
  throw new Error('WORTSUCHE_E2E_SEED must be a number, not ' + env.WORTSUCHE_E2E_SEED);
}
config.engine = checkEngine(env.WORTSUCHE_E2E_ENGINE || 'chromium');
browserConfig.engine = config.engine;
config.seed = env.WORTSUCHE_E2E_SEED ? Number(env.WORTSUCHE_E2E_SEED) : null;
const filters = (env.WORTSUCHE_E2E_FILTER || '').split(',').filter((f) => f !== '');
const counts = {passed: 0, failed: 0, skipped: 0};

function register(list) {
  for (const c of list) {
    if (filters.length > 0 && !filters.some((f) => c.name.includes(f))) {
      continue;
    }
    if (env.WORTSUCHE_E2E_LIST) {
      out(c.name + (c.skip ? '  (' + c.skip + ')' : ''));
      continue;
    }
    if (c.skip) {
      ++counts.skipped;
      test(c.name, {skip: c.skip}, () => {});
      continue;
    }
    test(c.name, {timeout: 10 * 60 * 1000}, async () => {
      beginCase();
      out('[ RUN  ] ' + c.name);
      let error = null;
      try {
        if (!c.failure) {
          await c.body();
        }
      } catch (e) {
        if (!(e instanceof CaseAbort)) {
          error = e;
        }
      }
      const failures = caseFailures().slice();
      if (c.failure) {
        failures.push(c.failure);
      }
      if (error) {
        failures.push(String(error.stack || error));
      }
      if (failures.length > 0) {
        ++counts.failed;
        out('[ FAIL ] ' + c.name);
        throw new Error(failures.join('\n'));
      }
      ++counts.passed;
      out('[  OK  ] ' + c.name);
    });
  }
}

const table = loadTable(env.WORTSUCHE_E2E_CASES || path.join(here, '../cases.json'));
if (table.error) {
  register([{name: 'e2e/cases.json', failure: 'the case table has problems:\n' + table.error}]);
} else {
  config.table = table;
  const cases = new Cases(table, config.engine);
  for (const add of [layoutCases, startupCases, lengthCases, searchCases, keyCases,
    editingCases, noformCases, soakCases, policyCases]) {
    add(cases, table);
  }
  if (!existsSync(config.app) || !existsSync(config.noform)) {
    register([{name: 'the pages', failure: 'no ' + config.app + ' and ' + config.noform +
      ' (cmake --preset web && cmake --build --preset web)'}]);
  } else {
    register(cases.finish());
  }
}

if (env.WORTSUCHE_E2E_SCREENSHOT && !env.WORTSUCHE_E2E_LIST) {
  test('screenshot', async () => {
    await takeScreenshot(env.WORTSUCHE_E2E_SCREENSHOT);
  });
}

// Where nothing runs (the listing), no hook either, so that no runner's report follows.
if (!env.WORTSUCHE_E2E_LIST) {
  after(async () => {
    await closeBrowser();
    const line = counts.passed + ' passed, ' + counts.failed + ' failed, ' + counts.skipped +
      ' skipped';
    out(line);
    if (env.WORTSUCHE_E2E_SUMMARY) {
      writeFileSync(env.WORTSUCHE_E2E_SUMMARY, line + '\n');
    }
  });
}
