"""The cases of the search: one per row of the table's search group (by a click, and by
Space and Enter for the rows marked `keyboard`), and the scenarios of the button."""

from .app import scr, with_app
from .cases import scenario
from .checks import check_eq, check_eventually, require_eventually
from .steps import click_button, click_into, enter_inputs, tab_to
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


@scenario("search/second_click_shows_the_same")
def search_second_click():
    def body(app):
        enter_inputs(app, "Wortsuche im String", "im")
        click_button(app)
        check_eventually(lambda: app.text("EdtErgebnis"), "11", "EdtErgebnis")
        click_button(app)
        # The second click must neither clear, append to, nor change the result; the Tab
        # after it proves the click was handled before the read.
        scr().press("Tab")
        require_eventually(app.focus_name, "EdtErgebnis", "focus")
        check_eq(app.text("EdtErgebnis"), "11", "EdtErgebnis")
    with_app(body)


@scenario("search/result_unchanged_until_next_click")
def search_result_unchanged():
    def body(app):
        enter_inputs(app, "Wortsuche im String", "im")
        click_button(app)
        require_eventually(lambda: app.text("EdtErgebnis"), "11", "EdtErgebnis")
        click_into(app, "EdtStringEingabe")
        scr().press("Home")
        scr().type_text("ab")
        require_eventually(lambda: app.text("EdtStringEingabe"), "abWortsuche im String",
                           "EdtStringEingabe")
        require_eventually(lambda: app.text("EdtStringZeichenZahl"), "21",
                           "EdtStringZeichenZahl")
        check_eq(app.text("EdtErgebnis"), "11", "EdtErgebnis")
        # The word changes too: still the old result.
        click_into(app, "EdtWortSuche")
        scr().type_text("x")
        require_eventually(lambda: app.text("EdtWortSuche"), "imx", "EdtWortSuche")
        check_eq(app.text("EdtErgebnis"), "11", "EdtErgebnis")
        click_button(app)
        check_eventually(lambda: app.text("EdtErgebnis"), "0", "EdtErgebnis")
    with_app(body)


@scenario("search/enter_on_button_does_not_search_on_press")
def search_enter_not_on_press():
    def body(app):
        enter_inputs(app, "banana", "an")
        tab_to(app, "Button1")
        scr().key_down("Return")
        try:
            # Tab moves on while Enter is held: by then the press was handled.
            scr().press("Tab")
            require_eventually(app.focus_name, "EdtErgebnis", "focus")
            check_eq(app.text("EdtErgebnis"), "", "EdtErgebnis")
        finally:
            scr().key_up("Return")
        # A whole Enter on the button does search.
        tab_to(app, "Button1", backwards=True)
        scr().press("Return")
        check_eventually(lambda: app.text("EdtErgebnis"), "2", "EdtErgebnis")
    with_app(body)


@scenario("search/enter_pressed_in_edit_released_on_button_does_not_count")
def search_enter_released_on_button():
    def body(app):
        enter_inputs(app, "banana", "an")
        scr().key_down("Return")
        try:
            scr().press("Tab")
            require_eventually(app.focus_name, "Button1", "focus")
        finally:
            scr().key_up("Return")
        # Right moves on to the result field: by then the release was handled.
        scr().press("Right")
        require_eventually(app.focus_name, "EdtErgebnis", "focus")
        check_eq(app.text("EdtErgebnis"), "", "EdtErgebnis")
        # The same inputs do give a result.
        click_button(app)
        check_eventually(lambda: app.text("EdtErgebnis"), "2", "EdtErgebnis")
    with_app(body)
