"""The cases of the keys: the arrow keys on the button, one per row of the table's arrow
group (its scenarios are steps of the table)."""

from .app import scr, with_app
from .checks import check_eq, check_eventually
from .steps import enter_inputs, tab_to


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
