"""The cases of the window: minimised and restored, and closed by its close box or by the
close request."""

from .app import Config, scr, with_app
from .cases import scenario
from .checks import check_eq, check_eventually, require
from .steps import type_string


@scenario("window/minimize_and_restore_keeps_the_fields")
def minimize_and_restore():
    def body(app):
        type_string(app, "abc")
        session = Config.session
        require(session.minimize(app.win), "a click on the minimise button")
        check_eventually(lambda: session.viewable(app.win), False, "the window is shown")
        require(session.restore(app.win), "the window restored")
        check_eventually(lambda: session.viewable(app.win), True, "the window is shown")
        check_eq(app.text("EdtStringEingabe"), "abc", "EdtStringEingabe")
        check_eq(app.text("EdtStringZeichenZahl"), "3", "EdtStringZeichenZahl")
        check_eventually(app.active, True, "the window is active")
        check_eventually(app.focus_name, "EdtStringEingabe", "focus")
        # The keyboard works in it again.
        scr().type_text("d")
        check_eventually(lambda: app.text("EdtStringZeichenZahl"), "4", "EdtStringZeichenZahl")
    with_app(body)


@scenario("close/close_box_click_exit_code_0")
def close_box_click():
    def body(app):
        require(Config.session.click_close_box(app.win), "a click on the close box")
        check_eq(app.wait_exit(), 0, "exit code after a click on the close box")
    with_app(body)


@scenario("close/wm_close_exit_code_0")
def close_wm_delete():
    def body(app):
        type_string(app, "x")
        check_eq(app.close(), 0, "exit code after WM_DELETE_WINDOW")
    with_app(body)
