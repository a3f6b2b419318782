"""Wayland: the program as a client of a weston whose X11 backend runs in the driver's X
server (session), the windows as weston's scene graph shows them (weston_window), and a
Wayland client of our own for the clipboard and round trips (wayland_clipboard)."""
