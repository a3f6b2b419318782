"""The cases of the length field: one per row of the table's length group (its scenarios
are steps of the table)."""

from .app import scr, with_app
from .checks import CaseAbort, check_eq, check_eventually, fail
from .utf import utf8_length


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
