"""AT-SPI: the program's widgets as the accessibility bus shows them (texts, states, places,
selection and caret), and the events it sends."""

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

from .checks import NO_ANSWER  # noqa: E402


ROLES = {
    "label": {Atspi.Role.LABEL},
    "edit": {Atspi.Role.TEXT, Atspi.Role.ENTRY},
    "button": {Atspi.Role.PUSH_BUTTON},
}
WINDOW_ROLES = {Atspi.Role.FRAME, Atspi.Role.WINDOW, Atspi.Role.FILLER, Atspi.Role.DIALOG,
                Atspi.Role.ALERT}


def a11y_init():
    Atspi.init()
    Atspi.set_timeout(5000, 15000)


def pump():
    """Lets libatspi take in what the registry told it (applications coming and going)."""
    ctx = GLib.MainContext.default()
    for _ in range(1000):
        if not ctx.iteration(False):
            break


def safe(f, default=None):
    """f(), or `default` when the program does not answer (it ended, or the object went)."""
    try:
        return f()
    except GLib.Error:
        return default


def a11y_app(pid):
    """The accessible application of the process that has its windows, or None while it
    shows none. A process can be more than one application: with the GTK 3 platform theme,
    GTK's own accessibility bridge registers the Qt program a second time, with no
    windows."""
    pump()
    desktop = Atspi.get_desktop(0)
    for i in range(safe(desktop.get_child_count, 0)):
        app = safe(lambda: desktop.get_child_at_index(i))
        if app is None or safe(app.get_process_id) != pid:
            continue
        if any(role(c) in WINDOW_ROLES for c in children(app)):
            safe(lambda: app.set_cache_mask(Atspi.Cache.NONE))
            return app
    return None


def children(acc):
    n = safe(acc.get_child_count, 0)
    result = []
    for i in range(n):
        c = safe(lambda: acc.get_child_at_index(i))
        if c is not None:
            result.append(c)
    return result


def descendants(acc, depth=0):
    for c in children(acc):
        yield c
        if depth < 8:
            yield from descendants(c, depth + 1)


def role(acc):
    return safe(acc.get_role)


def name(acc):
    return safe(acc.get_name, NO_ANSWER)


def states(acc):
    s = safe(acc.get_state_set)
    return set(s.get_states()) if s is not None else set()


def has_state(acc, state):
    return state in states(acc)


def extents(acc):
    e = safe(lambda: Atspi.Component.get_extents(acc, Atspi.CoordType.SCREEN))
    return (e.x, e.y, e.width, e.height) if e is not None else None


def text(acc):
    return safe(lambda: Atspi.Text.get_text(acc, 0, -1), NO_ANSWER)


def selection(acc):
    """(start, end) of the selection, or (caret, caret) without one."""
    def read():
        if Atspi.Text.get_n_selections(acc) > 0:
            r = Atspi.Text.get_selection(acc, 0)
            return (min(r.start_offset, r.end_offset), max(r.start_offset, r.end_offset))
        caret = Atspi.Text.get_caret_offset(acc)
        return (caret, caret)
    return safe(read, (-1, -1))


def edit_state(acc):
    """(text, caret offset, selection) of a field: the selection (start, end), or None
    when nothing is selected."""
    def read():
        t = Atspi.Text.get_text(acc, 0, -1)
        caret = Atspi.Text.get_caret_offset(acc)
        sel = None
        if Atspi.Text.get_n_selections(acc) > 0:
            r = Atspi.Text.get_selection(acc, 0)
            if r.start_offset != r.end_offset:
                sel = (min(r.start_offset, r.end_offset), max(r.start_offset, r.end_offset))
        return (t, caret, sel)
    return safe(read, (NO_ANSWER, -1, None))


class AtspiEvents:
    """The events of the given kinds on the accessibility bus, as they come (libatspi
    hands them over while pump() runs its main loop): (kind, source, detail1, detail2,
    text of a text change). Made before the program starts, so that Qt knows from its
    start which events someone listens to."""

    def __init__(self, kinds):
        self.kinds, self.seen = kinds, []
        self.listener = Atspi.EventListener.new(self.on_event)
        for kind in kinds:
            self.listener.register(kind)

    def on_event(self, ev):
        data = ev.any_data if ev.type.startswith("object:text-changed") else None
        self.seen.append((ev.type, ev.source, ev.detail1, ev.detail2, data))

    def take(self, acc=None):
        """The events so far (those on `acc` only, without their source, if given);
        forgets all events."""
        pump()
        got, self.seen = self.seen, []
        if acc is None:
            return got
        return [e[:1] + e[2:] for e in got if e[1] == acc]

    def close(self):
        for kind in self.kinds:
            self.listener.deregister(kind)


def menu_items(menu):
    """The items of a popup menu: (accessible, label without mnemonic or shortcut)."""
    items = []
    for c in descendants(menu):
        if role(c) in (Atspi.Role.MENU_ITEM, Atspi.Role.CHECK_MENU_ITEM):
            items.append((c, name(c).split("\t")[0].replace("&", "")))
    return items
