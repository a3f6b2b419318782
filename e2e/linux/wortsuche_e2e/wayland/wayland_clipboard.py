#!/usr/bin/python3
"""A Wayland client of our own, speaking the wire protocol itself: the clipboard's
source for the paste cases on Wayland (xclip's part on X11), and round trips to the
compositor.

    wayland_clipboard.py < TEXT

offers the UTF-8 text read from stdin as the clipboard's content (the seat's selection)
until it is terminated or another client takes the clipboard. It prints `offered` once
the compositor has handled the request, and `sent N` each time it has written the N bytes
to a client that asked for them (weston's own copy of the clipboard may ask without any
paste). Needs WAYLAND_DISPLAY and XDG_RUNTIME_DIR. A selection needs the serial of a
recent event; this client has no surface and so no input, and takes the compositor's
serial of the moment from a wl_display.sync, which weston accepts.

The driver runs it as a process of its own through Offer.
"""

import array
import os
import select
import socket
import struct
import subprocess
import sys
import time

DISPLAY_ID = 1
# How long the offering process may take to end once it is told to.
CLOSE_WAIT_S = 5.0
MIME_TYPES = ("text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "TEXT", "STRING")


class ProtocolError(RuntimeError):
    pass


def uint(v):
    return struct.pack("<I", v)


def string(text):
    b = text.encode("utf-8") + b"\0"
    return uint(len(b)) + b + b"\0" * (-len(b) % 4)


def read_string(body, offset):
    n, = struct.unpack_from("<I", body, offset)
    text = body[offset + 4:offset + 4 + n - 1].decode("utf-8", "replace")
    return text, offset + 4 + n + (-n % 4)


class Connection:
    """One connection to the compositor: requests out, events in (with the file
    descriptors that come with them)."""

    def __init__(self):
        name = os.environ.get("WAYLAND_DISPLAY")
        runtime = os.environ.get("XDG_RUNTIME_DIR")
        if not name or not runtime:
            raise ProtocolError("WAYLAND_DISPLAY and XDG_RUNTIME_DIR must be set")
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(name if name.startswith("/") else os.path.join(runtime, name))
        self.last_id = DISPLAY_ID
        self.pending = b""
        self.fds = []
        self.globals = {}
        self.registry = self.new_id()
        self.send(DISPLAY_ID, 1, uint(self.registry))  # wl_display.get_registry
        self.roundtrip()

    def close(self):
        self.sock.close()
        for fd in self.fds:
            os.close(fd)
        self.fds = []

    def new_id(self):
        self.last_id += 1
        return self.last_id

    def send(self, obj, opcode, args=b""):
        self.sock.sendall(struct.pack("<IHH", obj, opcode, 8 + len(args)) + args)

    def bind(self, interface, version):
        if interface not in self.globals:
            raise ProtocolError("the compositor has no %s" % interface)
        name, offered = self.globals[interface]
        obj = self.new_id()
        self.send(self.registry, 0, uint(name) + string(interface) +
                  uint(min(version, offered)) + uint(obj))
        return obj

    def events(self):
        """The events that have come in, waiting for at least one."""
        while True:
            while len(self.pending) >= 8:
                obj, opcode, size = struct.unpack_from("<IHH", self.pending)
                if len(self.pending) < size:
                    break
                body = self.pending[8:size]
                self.pending = self.pending[size:]
                self.on_core(obj, opcode, body)
                return [(obj, opcode, body)]
            data, ancillary, _, _ = self.sock.recvmsg(1 << 16, socket.CMSG_SPACE(28 * 4))
            if not data:
                raise ProtocolError("the compositor closed the connection")
            for level, kind, payload in ancillary:
                if level == socket.SOL_SOCKET and kind == socket.SCM_RIGHTS:
                    fds = array.array("i")
                    fds.frombytes(payload[:len(payload) - len(payload) % fds.itemsize])
                    self.fds.extend(fds)
            self.pending += data

    def on_core(self, obj, opcode, body):
        if obj == DISPLAY_ID and opcode == 0:  # wl_display.error
            _, code = struct.unpack_from("<II", body)
            message, _ = read_string(body, 8)
            raise ProtocolError("protocol error %d: %s" % (code, message))
        if obj == self.registry and opcode == 0:  # wl_registry.global
            name, = struct.unpack_from("<I", body)
            interface, offset = read_string(body, 4)
            version, = struct.unpack_from("<I", body, offset)
            self.globals[interface] = (name, version)

    def roundtrip(self, on_event=None):
        """Waits until the compositor has handled every request sent before; returns the
        serial that its answer carries. Events on the way go to on_event."""
        callback = self.new_id()
        self.send(DISPLAY_ID, 0, uint(callback))  # wl_display.sync
        while True:
            for obj, opcode, body in self.events():
                if obj == callback:
                    return struct.unpack_from("<I", body)[0]
                if on_event is not None:
                    on_event(obj, opcode, body)

    def take_fd(self):
        if not self.fds:
            raise ProtocolError("an event lacks its file descriptor")
        return self.fds.pop(0)


def write_all(fd, data):
    view = memoryview(data)
    while view:
        try:
            n = os.write(fd, view)
        except BrokenPipeError:
            return False
        view = view[n:]
    return True


def offer(text):
    """Offers `text` as the clipboard's content until the offer is cancelled."""
    data = text if isinstance(text, bytes) else text.encode("utf-8")
    c = Connection()
    seat = c.bind("wl_seat", 1)
    manager = c.bind("wl_data_device_manager", 3)
    source = c.new_id()
    c.send(manager, 0, uint(source))  # create_data_source
    for mime in MIME_TYPES:
        c.send(source, 0, string(mime))  # wl_data_source.offer
    device = c.new_id()
    c.send(manager, 1, uint(device) + uint(seat))  # get_data_device
    serial = c.roundtrip()
    c.send(device, 1, uint(source) + uint(serial))  # wl_data_device.set_selection
    state = {"cancelled": False}

    def on_event(obj, opcode, body):
        if obj != source:
            return  # the device's events: offers of other clients, not used here
        if opcode == 1:  # send(mime_type, fd)
            fd = c.take_fd()
            try:
                if write_all(fd, data):
                    print("sent %d" % len(data), flush=True)
            finally:
                os.close(fd)
        elif opcode == 2:  # cancelled
            state["cancelled"] = True

    c.roundtrip(on_event)
    if state["cancelled"]:
        c.close()
        return 1
    print("offered", flush=True)
    try:
        while not state["cancelled"]:
            for obj, opcode, body in c.events():
                on_event(obj, opcode, body)
    finally:
        c.close()
    return 0


class Offer:
    """This file run as a process of its own, offering the text as the seat's selection for
    as long as the object lives (until its close()); `owned` tells whether the compositor
    took the offer. `env` is the environment of the process (WAYLAND_DISPLAY and
    XDG_RUNTIME_DIR), `log` a file that takes what it writes on stderr."""

    def __init__(self, content, env, log=None, timeout=10.0):
        self.proc = subprocess.Popen(
            [sys.executable, os.path.abspath(__file__)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log or
            subprocess.DEVNULL, env=env)
        self.proc.stdin.write(content.encode("utf-8"))
        self.proc.stdin.close()
        self.owned = self.offered(timeout)

    def offered(self, timeout):
        """Whether the compositor took the offer: the source says `offered`."""
        end = time.monotonic() + timeout
        fd = self.proc.stdout.fileno()
        seen = b""
        while b"offered" not in seen.split(b"\n")[:-1]:  # whole lines only
            left = end - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                return False
            chunk = os.read(fd, 4096)
            if not chunk:
                return False
            seen += chunk
        return True

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
        self.proc.wait(CLOSE_WAIT_S)
        if self.proc.stdout is not None:
            self.proc.stdout.close()


def main():
    try:
        return offer(sys.stdin.buffer.read())
    except (ProtocolError, OSError) as e:
        print("wayland_clipboard: %s" % e, file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())
