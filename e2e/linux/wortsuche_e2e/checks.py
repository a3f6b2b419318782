"""The checks of a case and their report: a failed check prints a line with the case, the
place in the case code and what was expected; a failed `require` also ends the case. The
waits for an expected state poll up to WAIT_S."""

import os
import sys
import time

WAIT_S = 5.0          # an expected state must show within this
START_WAIT_S = 15.0   # the main window (and its accessible tree) must be there within this
CASE_LIMIT_S = 90     # a case that takes longer is stopped and fails
PASTE_16MIB_WAIT_S = 180.0  # the length of a 16 MiB paste must show within this
# Cases allowed longer than CASE_LIMIT_S.
CASE_LIMITS_S = {"soak/random_actions": 180, "soak/paste_16mib_then_close": 400}
POLL_S = 0.01

NO_ANSWER = "<no answer>"


class CaseAbort(Exception):
    """Abandons the current case after its failure was recorded."""


class CaseTimeout(Exception):
    """Raised by the alarm when a case runs over its time limit."""


class Running:
    name = "<no case>"
    failures = 0


def describe(v, limit=200):
    if isinstance(v, str):
        shown = v if len(v) <= limit else v[:limit]
        out = ['"']
        for ch in shown:
            c = ord(ch)
            if ch in '\\"':
                out.append("\\" + ch)
            elif c < 0x20 or c == 0x7F:
                out.append("\\x%02X" % c)
            else:
                out.append(ch)
        out.append('"')
        text = "".join(out)
        if len(v) > limit:
            text += "... (%d characters)" % len(v)
        return text
    if isinstance(v, tuple):
        return "(" + ", ".join(describe(x) for x in v) + ")"
    if isinstance(v, bool):
        return "true" if v else "false"
    if v is None:
        return "<none>"
    return str(v)


def out(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def fail(what):
    # The line of the case code that checked (the first frame outside these checks).
    frame = sys._getframe(1)
    while frame is not None and frame.f_code.co_name in (
            "fail", "check", "check_eq", "check_eventually", "require", "require_eq",
            "require_eventually"):
        frame = frame.f_back
    where = ("%s:%d" % (os.path.basename(frame.f_code.co_filename), frame.f_lineno)
             if frame is not None else "?")
    out("    FAIL %s: %s: %s" % (Running.name, where, what))
    Running.failures += 1


def poll_until(f, timeout=WAIT_S, period=POLL_S):
    """f() every `period` seconds until it gives a true value, which it returns; False once
    `timeout` seconds have passed without one."""
    end = time.monotonic() + timeout
    while True:
        v = f()
        if v:
            return v
        if time.monotonic() >= end:
            return False
        time.sleep(period)


def check(cond, what):
    if not cond:
        fail("CHECK(%s)" % what)
    return bool(cond)


def require(cond, what):
    if not check(cond, what):
        raise CaseAbort()


def check_eq(actual, expected, what):
    if actual == expected:
        return True
    fail("%s: expected %s, actual %s" % (what, describe(expected), describe(actual)))
    return False


def require_eq(actual, expected, what):
    if not check_eq(actual, expected, what):
        raise CaseAbort()


def check_eventually(get, expected, what, timeout=WAIT_S):
    last = [None]

    def seen():
        last[0] = get()
        return last[0] == expected

    if poll_until(seen, timeout):
        return True
    fail("%s: expected %s within %d ms, actual %s"
         % (what, describe(expected), int(timeout * 1000), describe(last[0])))
    return False


def require_eventually(get, expected, what, timeout=WAIT_S):
    if not check_eventually(get, expected, what, timeout):
        raise CaseAbort()
