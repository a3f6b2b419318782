"""The case of the start: the window comes up active with the focus in the string field,
without any help from the driver (the other start cases are steps of the table)."""

from .app import App, Config, require_started, scr
from .cases import scenario
from .checks import check_eq, check_eventually, require


@scenario("startup/comes_up_active_with_focus_in_string_field")
def startup_comes_up_active():
    # Without any help from the driver: nobody has the keyboard before the start, and
    # the window takes it itself (on Wayland: weston gives it to the new window).
    Config.session.clear_keyboard()
    app = App(Config.app)
    try:
        require_started(app)
        require(app.wait_main_window(), "the main window shows")
        check_eventually(lambda: Config.session.has_keyboard(app.win), True,
                         "the keyboard's focus on the window")
        check_eventually(app.active, True, "the window is active")
        check_eventually(app.focus_name, "EdtStringEingabe", "focus")
        scr().type_text("ok")
        check_eventually(lambda: app.text("EdtStringEingabe"), "ok", "EdtStringEingabe")
        check_eq(app.close(), 0, "exit code")
    finally:
        app.end()
