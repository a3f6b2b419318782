"""The cases of the search: one per row of the table's search group, by a click, and by
Space and Enter for the rows marked `keyboard` (its scenarios are steps of the table)."""

from .app import scr, with_app
from .checks import check_eq, check_eventually
from .steps import click_button, enter_inputs, tab_to
from .utf import utf8_find


def search_click_row(row):
    def body(app):
        check_eq(str(utf8_find(row["string"], row["word"])), row["expected"],
                 "the table's expected position")
        enter_inputs(app, row["string"], row["word"])
        click_button(app)
        check_eventually(lambda: app.text("EdtErgebnis"), row["expected"], "EdtErgebnis")
        # The inputs stay as they were.
        check_eq(app.text("EdtStringEingabe"), row["string"], "EdtStringEingabe")
        check_eq(app.text("EdtWortSuche"), row["word"], "EdtWortSuche")
    with_app(body)


def search_key_row(row, key):
    def body(app):
        enter_inputs(app, row["string"], row["word"])
        tab_to(app, "Button1")
        scr().press(key)
        check_eventually(lambda: app.text("EdtErgebnis"), row["expected"], "EdtErgebnis")
        check_eq(app.focus_name(), "Button1", "focus")
    with_app(body)
