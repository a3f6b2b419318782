"""The cases of the build without its form description: its prompt, and the exit codes of
its buttons."""

from .app import App, Config, dump_windows, require_started, scr
from .atspi import (Atspi, WINDOW_ROLES, a11y_app, children, descendants, extents, has_state,
                    name, role, text)
from .cases import scenario
from .checks import (NO_ANSWER, START_WAIT_S, CaseAbort, check, check_eq, describe, fail,
                     poll_until, require)
from .steps import center


NOFORM_MESSAGE = ("Form resource TForm1 not found. For resourceless forms CreateNew "
                  "constructor must be used. See the global variable "
                  "RequireDerivedFormResource.")


class Prompt:
    def __init__(self, box, texts, ok, cancel):
        self.box, self.texts, self.ok, self.cancel = box, texts, ok, cancel


def find_prompt(app):
    acc = app.a11y or a11y_app(app.pid)
    if acc is None:
        return None
    app.a11y = acc
    for top in children(acc):
        if role(top) not in WINDOW_ROLES or not has_state(top, Atspi.StateType.SHOWING):
            continue
        ok = cancel = None
        texts = []
        for c in descendants(top):
            r = role(c)
            if r == Atspi.Role.PUSH_BUTTON and has_state(c, Atspi.StateType.SHOWING):
                n = name(c).replace("&", "")
                if n == "Fortfahren":
                    ok = c
                elif n == "Abbrechen":
                    cancel = c
            elif r in (Atspi.Role.LABEL, Atspi.Role.TEXT, Atspi.Role.STATIC):
                texts.append(name(c))
                t = text(c)
                if t != NO_ANSWER:
                    texts.append(t)
        if ok is not None and cancel is not None:
            texts.append(name(top))
            return Prompt(top, texts, ok, cancel)
    return None


def wait_prompt(app):
    found = [None]

    def seen():
        found[0] = find_prompt(app)
        return found[0] is not None or not app.running()
    poll_until(seen, START_WAIT_S)
    return found[0]


def no_main_window(app):
    caption = Config.table.caption
    titled = Config.session.shown_titled(caption)
    check_eq(len(titled), 0, "windows titled %s" % describe(caption))
    acc = app.a11y or a11y_app(app.pid)
    if acc is not None:
        named = [name(c) for c in children(acc) if name(c) == caption]
        check_eq(len(named), 0, "accessible windows named %s" % describe(caption))


def start_noform():
    app = App(Config.noform)
    require_started(app)
    prompt = wait_prompt(app)
    if prompt is None:
        fail("no prompt with the buttons Fortfahren and Abbrechen within %d ms%s"
             % (int(START_WAIT_S * 1000),
                "" if app.running() else " (exited with %s)" % app.proc.returncode))
        if app.running():
            dump_windows(app)
        app.kill()
        raise CaseAbort()
    return app, prompt


@scenario("noform/prompt_text_and_buttons")
def noform_prompt():
    app, prompt = start_noform()
    try:
        has = any(NOFORM_MESSAGE in t for t in prompt.texts)
        check_eq(describe(" | ".join(prompt.texts)) +
                 (" contains the message" if has else " lacks the message"),
                 describe(" | ".join(prompt.texts)) + " contains the message", "prompt text")
        check(has_state(prompt.ok, Atspi.StateType.VISIBLE), "Fortfahren is visible")
        check(has_state(prompt.cancel, Atspi.StateType.VISIBLE), "Abbrechen is visible")
        # No main window, anywhere.
        no_main_window(app)
    finally:
        app.kill()


def noform_press(button):
    app, prompt = start_noform()
    try:
        if button is not None:
            wins = [w for w in Config.session.windows_of(app.pid)
                    if Config.session.viewable(w)]
            require(len(wins) == 1, "one viewable window of the program (%d)" % len(wins))
            e = extents(getattr(prompt, button))
            require(e is not None, "the button has extents")
            require(app.click_at(*center(e), win=wins[0]), "click on the button")
            expected = 217 if button == "ok" else 0
        else:
            wins = [w for w in Config.session.windows_of(app.pid)
                    if Config.session.viewable(w)]
            require(len(wins) == 1, "one viewable window of the program (%d)" % len(wins))
            Config.session.activate(wins[0])
            focused = [None]

            def seen():
                for b in (prompt.ok, prompt.cancel):
                    if has_state(b, Atspi.StateType.FOCUSED):
                        focused[0] = b
                        return True
                Config.session.activate(wins[0])
                return False
            require(poll_until(seen), "one of the buttons has the focus")
            expected = 217 if focused[0] is prompt.ok else 0
            scr().press("space")
        check_eq(app.wait_exit(), expected, "exit code")
        no_main_window(app)
    finally:
        app.kill()


scenario("noform/click_fortfahren_exit_217")(lambda: noform_press("ok"))
scenario("noform/click_abbrechen_exit_0")(lambda: noform_press("cancel"))
scenario("noform/space_on_focused_button")(lambda: noform_press(None))
