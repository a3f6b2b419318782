#!/usr/bin/python3
"""Serves a built page's folder on this machine only, until Ctrl+C.

    serve_page.py FOLDER PAGE

Binds 127.0.0.1 on a port that the system picks free, and prints the address of
FOLDER/PAGE and its file:// path (the page opens from the file system as well).
"""

import functools
import http.server
import os
import sys


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    """Serves files without a log line for every request."""

    def log_message(self, *args):
        pass


def main(argv):
    if len(argv) != 3 or not os.path.isfile(os.path.join(argv[1], argv[2])):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    folder, page = os.path.realpath(argv[1]), argv[2]
    handler = functools.partial(QuietHandler, directory=folder)
    with http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler) as server:
        port = server.server_address[1]
        print(f"wortsuche: the page is at http://127.0.0.1:{port}/{page}")
        print(f"wortsuche: or open it from the file system: file://{os.path.join(folder, page)}")
        print("wortsuche: Ctrl+C stops the server", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            print("\nwortsuche: server stopped")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
