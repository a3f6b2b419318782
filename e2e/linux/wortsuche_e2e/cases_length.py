"""The cases of the length field: one per row of the table's length group, and the
scenarios of typing, Backspace, a typed length field and a 1 MiB paste."""

from .app import clipboard_with, scr, with_app
from .cases import scenario
from .checks import (CaseAbort, check, check_eq, check_eventually, fail, require, require_eq,
                     require_eventually)
from .steps import click_into, type_string
from .utf import mixed_text_of_utf8_size, utf8_length


def length_row(row):
    typed = row_text(row)

    def body(app):
        check_eq(utf8_length(typed), row["bytes"], "UTF-8 length in the table")
        scr().type_text(typed)
        check_eventually(lambda: app.text("EdtStringEingabe"), typed, "EdtStringEingabe")
        check_eventually(lambda: app.text("EdtStringZeichenZahl"), str(row["bytes"]),
                         "EdtStringZeichenZahl")
    with_app(body)


def row_text(row):
    if "typed" in row:
        return row["typed"]
    units = row["typed_utf16"]
    text16 = b"".join(u.to_bytes(2, "little") for u in units)
    try:
        return text16.decode("utf-16-le")
    except UnicodeDecodeError:
        fail("row %s: UTF-16 %s is no text that X11 can type" % (row["label"], units))
        raise CaseAbort()


@scenario("length/typing_and_backspace_step_by_step")
def length_typing_and_backspace():
    def body(app):
        word = "abc"
        for i in range(len(word)):
            scr().type_text(word[i])
            check_eventually(lambda: app.text("EdtStringEingabe"), word[:i + 1],
                             "EdtStringEingabe")
            check_eventually(lambda: app.text("EdtStringZeichenZahl"), str(i + 1),
                             "EdtStringZeichenZahl")
        for left in range(len(word) - 1, -1, -1):
            scr().press("BackSpace")
            check_eventually(lambda: app.text("EdtStringEingabe"), word[:left],
                             "EdtStringEingabe")
            check_eventually(lambda: app.text("EdtStringZeichenZahl"), str(left),
                             "EdtStringZeichenZahl")
    with_app(body)


@scenario("length/typed_length_field_is_replaced_on_next_change")
def length_field_replaced():
    def body(app):
        type_string(app, "abc")
        click_into(app, "EdtStringZeichenZahl")
        scr().type_text("99")
        require_eventually(lambda: app.text("EdtStringZeichenZahl"), "399",
                           "EdtStringZeichenZahl")
        click_into(app, "EdtStringEingabe")
        scr().type_text("\u00E4")
        check_eventually(lambda: app.text("EdtStringEingabe"), "abc\u00E4", "EdtStringEingabe")
        check_eventually(lambda: app.text("EdtStringZeichenZahl"), "5", "EdtStringZeichenZahl")
    with_app(body)


@scenario("length/paste_1mib")
def length_paste_1mib():
    def body(app):
        size = 1 << 20
        big = mixed_text_of_utf8_size(size)
        require_eq(utf8_length(big), size, "UTF-8 length of the text")
        require(len(big) < size, "characters and bytes differ")
        clip = clipboard_with(big)
        try:
            require(clip.owned, "the clipboard holds the text")
            scr().chord(["Control_L"], "v")
            check_eventually(lambda: app.text("EdtStringZeichenZahl"), str(size),
                             "EdtStringZeichenZahl", timeout=30.0)
        finally:
            clip.close()
        shown = app.text("EdtStringEingabe")
        check_eq(len(shown), len(big), "characters in EdtStringEingabe")
        check(shown == big, "EdtStringEingabe shows the pasted text")
        # One more character after the paste.
        scr().type_text("\u20AC")
        check_eventually(lambda: app.text("EdtStringZeichenZahl"), str(size + 3),
                         "EdtStringZeichenZahl", timeout=15.0)
    with_app(body)
