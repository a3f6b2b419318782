// Named checks that report both values, and polling for an expected state. A case
// collects its failed checks; a failed `require` ends the case at once (CaseAbort).
import {isDeepStrictEqual} from 'node:util';

// How long a case waits for an expected state.
export const WAIT_MS = 5000;
const POLL_MS = 20;

export class CaseAbort extends Error {
  constructor() {
    super('case aborted');
  }
}

let failures = [];

export function beginCase() {
  failures = [];
}

export function caseFailures() {
  return failures;
}

// A value as the output shows it: strings quoted with escapes, long ones cut.
export function describe(value, limit = 200) {
  if (typeof value === 'string') {
    let shown = value.length > limit ? value.slice(0, limit) : value;
    // JSON.stringify escapes the lone surrogate halves only.
    shown = JSON.stringify(shown);
    return value.length > limit ? shown + '... (' + value.length + ' units)' : shown;
  }
  if (value === undefined) {
    return 'undefined';
  }
  return JSON.stringify(value);
}

export function out(line) {
  process.stdout.write(line + '\n');
}

export function fail(what) {
  failures.push(what);
  out('    FAILED: ' + what);
}

export function check(cond, what) {
  if (!cond) {
    fail(what);
  }
  return !!cond;
}

export function require(cond, what) {
  if (!check(cond, what)) {
    throw new CaseAbort();
  }
}

function mismatch(actual, expected, what) {
  return what + ': got ' + describe(actual) + ', expected ' + describe(expected);
}

export function checkEq(actual, expected, what) {
  if (isDeepStrictEqual(actual, expected)) {
    return true;
  }
  fail(mismatch(actual, expected, what));
  return false;
}

export function requireEq(actual, expected, what) {
  if (!checkEq(actual, expected, what)) {
    throw new CaseAbort();
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `get` (sync or async) until it gives true; false after `timeout` ms.
export async function pollUntil(get, timeout = WAIT_MS) {
  const end = Date.now() + timeout;
  for (;;) {
    if (await get()) {
      return true;
    }
    if (Date.now() >= end) {
      return false;
    }
    await sleep(POLL_MS);
  }
}

// Polls `get` until it gives `expected`; a failed check with the last value otherwise.
export async function checkEventually(get, expected, what, timeout = WAIT_MS) {
  let last;
  const ok = await pollUntil(async () => {
    last = await get();
    return isDeepStrictEqual(last, expected);
  }, timeout);
  if (!ok) {
    fail(mismatch(last, expected, what + ' (waited ' + timeout + ' ms)'));
  }
  return ok;
}

export async function requireEventually(get, expected, what, timeout = WAIT_MS) {
  if (!(await checkEventually(get, expected, what, timeout))) {
    throw new CaseAbort();
  }
}
