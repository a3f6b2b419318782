"""The cases of the focus: the tab order round in both directions, Tab selecting all of a
field and a click not, label clicks, and the button's default look."""

from .app import Config, scr, with_app
from .atspi import extents
from .cases import scenario
from .checks import check_eq, check_eventually, describe, require, require_eventually
from .steps import (caret_at_end, center, click_button, click_into, fill_all, tab_to, type_string,
                    whole)


def focus_cycle(backwards):
    def body(app):
        t = Config.table
        at = "EdtStringEingabe"
        # Twice round, so the wrap is crossed in both directions.
        for _ in range(2 * len(t.tab_order)):
            at = t.next_in_tab_order(at, -1 if backwards else 1)
            tab_to(app, at, backwards)
        # No Tab character ended up anywhere.
        for c in t.edits:
            check_eq("%s=%s" % (c, describe(app.text(c))), '%s=""' % c, "text")
    with_app(body)


scenario("focus/cycle/tab")(lambda: focus_cycle(False))
scenario("focus/cycle/shift_tab")(lambda: focus_cycle(True))


def tab_selects_all(target, backwards):
    def body(app):
        fill_all(app)
        t = app.text(target)
        require(t != "", "%s has text" % target)
        click_into(app, target)
        require_eventually(lambda: app.selection(target), caret_at_end(t),
                           "%s selection after the click" % target)
        # Step out the other way, then back in.
        src = Config.table.next_in_tab_order(target, 1 if backwards else -1)
        tab_to(app, src, not backwards)
        tab_to(app, target, backwards)
        check_eventually(lambda: app.selection(target), whole(t), "%s selection" % target)
        check_eq(app.text(target), t, target)
    with_app(body)


scenario("focus/tab_selects_all")(lambda edit: tab_selects_all(edit, False))
scenario("focus/shift_tab_selects_all")(lambda edit: tab_selects_all(edit, True))


@scenario("focus/click_does_not_select_all")
def click_does_not_select_all(target):
    def body(app):
        t = Config.table
        fill_all(app)
        s = app.text(target)
        require(s != "", "%s has text" % target)
        # Come in by Tab first (which selects), leave, then click back in.
        at = "Button1"
        while at != target:
            at = t.next_in_tab_order(at, 1)
            tab_to(app, at)
        tab_to(app, t.next_in_tab_order(target, 1))
        click_into(app, target)
        check_eq(app.selection(target), caret_at_end(s), "%s selection after the click" % target)
        # Whatever the click started is done once the Tab after it moved on.
        tab_to(app, t.next_in_tab_order(target, 1))
        check_eq(app.selection(target), caret_at_end(s), "%s selection after leaving" % target)
        check_eq(app.text(target), s, target)
    with_app(body)


@scenario("focus/label_click_keeps_focus")
def label_click_keeps_focus():
    def body(app):
        for label in Config.table.labels:
            e = extents(app.ctl[label])
            require(e is not None, "%s has extents" % label)
            require(app.click_at(*center(e)), "click on %s" % label)
            # The Tab after the click starts from wherever the focus is.
            scr().press("Tab")
            check_eventually(app.focus_name, "EdtStringZeichenZahl",
                             "focus after a click on %s and Tab" % label)
            scr().chord(["Shift_L"], "Tab")
            require_eventually(app.focus_name, "EdtStringEingabe", "focus after Shift+Tab")
    with_app(body)


@scenario("focus/button_default_look_follows_focus")
def button_default_follows_focus():
    def body(app):
        def default():
            return app.is_default("Button1")
        what = "Button1 STATE_IS_DEFAULT"
        check_eq(default(), False, what)
        type_string(app, "abc")
        tab_to(app, "EdtStringZeichenZahl")
        check_eventually(default, False, what)
        tab_to(app, "EdtWortSuche")
        check_eventually(default, False, what)
        tab_to(app, "Button1")
        check_eventually(default, True, what)
        tab_to(app, "EdtErgebnis")
        check_eventually(default, False, what)
        tab_to(app, "Button1", backwards=True)
        check_eventually(default, True, what)
        click_into(app, "EdtWortSuche")
        check_eventually(default, False, what)
        click_button(app)
        require_eventually(app.focus_name, "Button1", "focus after the click")
        check_eventually(default, True, what)
        click_into(app, "EdtStringEingabe")
        check_eventually(default, False, what)
    with_app(body)
