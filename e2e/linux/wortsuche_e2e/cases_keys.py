"""The cases of the keys: Enter and Escape in the edits, the arrow keys on the button (one
per row of the table's arrow group), and no control character reaching an edit."""

from .app import Config, scr, with_app
from .cases import scenario
from .checks import (check, check_eq, check_eventually, describe, require, require_eq,
                     require_eventually)
from .steps import (caret_at_end, click_button, click_into, enter_inputs, fill_all,
                    has_control_char, tab_to, type_string, whole)


@scenario("keys/enter_in_edit")
def enter_in_edit(target):
    """Enter in an edit: no character, no search, and the whole text selected after it."""
    def body(app):
        enter_inputs(app, "banana", "an")
        want_result = ""
        if target == "EdtErgebnis":
            # A result that a new search would change.
            click_button(app)
            require_eventually(lambda: app.text("EdtErgebnis"), "2", "EdtErgebnis")
            click_into(app, "EdtStringEingabe")
            scr().press("Home")
            scr().type_text("x")
            require_eventually(lambda: app.text("EdtStringZeichenZahl"), "7",
                               "EdtStringZeichenZahl")
            want_result = "2"
        if target == "EdtStringZeichenZahl":
            click_into(app, target)
            scr().type_text("1")
            require_eventually(lambda: app.text(target), "61", target)
        click_into(app, target)
        before = app.text(target)
        require(before != "", "%s has text" % target)
        require_eq(app.selection(target), caret_at_end(before), "%s selection" % target)
        scr().press("Return")
        check_eventually(lambda: app.selection(target), whole(before),
                         "%s selection after Enter" % target)
        check_eq(app.text(target), before, target)
        check_eq(app.text("EdtErgebnis"), want_result, "EdtErgebnis")
        check_eq(app.focus_name(), target, "focus")
        check(app.running(), "the program runs")
        if target != "EdtErgebnis":
            click_button(app)
            check_eventually(lambda: app.text("EdtErgebnis"), "2", "EdtErgebnis")
    with_app(body)


@scenario("keys/escape_in_edit")
def escape_in_edit(target):
    """Escape in an edit changes nothing and leaves the window open."""
    def body(app):
        fill_all(app)
        click_into(app, target)
        before = app.text(target)
        sel = app.selection(target)
        scr().press("Escape")
        # The Tab after Escape proves Escape was handled.
        scr().press("Tab")
        require_eventually(app.focus_name, Config.table.next_in_tab_order(target, 1), "focus")
        check(app.running(), "the program runs")
        check(Config.session.viewable(app.win), "the window is viewable")
        check_eq(app.text(target), before, target)
        check_eq(app.selection(target), sel, "%s selection" % target)
        check_eq(app.text("EdtErgebnis"), "11", "EdtErgebnis")
    with_app(body)


def arrow_row(row):
    """An arrow key on the button moves the focus along the tab order."""
    def body(app):
        enter_inputs(app, "banana", "an")
        tab_to(app, "Button1")
        scr().press(row["key"])
        check_eventually(app.focus_name, row["to"], "focus after %s" % row["key"])
        # An arrow is no click.
        check_eq(app.text("EdtErgebnis"), "", "EdtErgebnis")
        check_eventually(lambda: app.is_default("Button1"), False, "Button1 STATE_IS_DEFAULT")
    with_app(body)


@scenario("keys/no_control_character_reaches_an_edit")
def no_control_character():
    def body(app):
        t = Config.table
        type_string(app, "ab")
        at = "EdtStringEingabe"
        for _ in range(2 * len(t.tab_order)):
            scr().press("Return")
            scr().press("Escape")
            at = t.next_in_tab_order(at, 1)
            tab_to(app, at)
        for c in t.edits:
            check_eq("%s has control char %s" % (c, describe(has_control_char(app.text(c)))),
                     "%s has control char false" % c, "control characters")
        check_eq(app.text("EdtStringEingabe"), "ab", "EdtStringEingabe")
        check_eq(app.text("EdtStringZeichenZahl"), "2", "EdtStringZeichenZahl")
        check_eq(app.text("EdtWortSuche"), "", "EdtWortSuche")
        # Enter on the button searched for the empty word.
        check_eq(app.text("EdtErgebnis"), "0", "EdtErgebnis")
    with_app(body)
