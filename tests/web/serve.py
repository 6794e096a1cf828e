#!/usr/bin/env python3
"""The browser build served on 127.0.0.1 for the tests in Chromium, as `python3 -m http.server`
serves it or, with --precompressed, as a host does: over lasting HTTP/1.1 connections, a file's
.br or .gz copy beside it sent in its place to a browser that takes that encoding (as nginx's
gzip_static and brotli_static do). Prints the line http.server prints, with the port.
  python3 serve.py [--precompressed] [--port N] FOLDER
"""
import argparse
import email.utils
import http.server
import os
import sys
from functools import partial

ENCODINGS = (("br", ".br"), ("gzip", ".gz"))  # the host's preference


def accepted(header):
    """The encodings an Accept-Encoding header takes (those not refused with q=0)."""
    taken = set()
    for item in (header or "").split(","):
        name, _, parameters = item.strip().partition(";")
        quality = parameters.strip()
        if quality.startswith("q=") and float(quality[2:] or 0) == 0:
            continue
        taken.add(name.strip().lower())
    return taken


class PrecompressedHandler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?")[0].endswith("/"):
                return super().send_head()  # its redirect to the folder with a slash
            path = os.path.join(path, "index.html")
        if os.path.isfile(path):
            taken = accepted(self.headers.get("Accept-Encoding"))
            for encoding, suffix in ENCODINGS:
                if encoding in taken and os.path.isfile(path + suffix):
                    return self.send_copy(path, path + suffix, encoding)
        return super().send_head()

    def send_copy(self, original, copy, encoding):
        file = open(copy, "rb")
        stat = os.fstat(file.fileno())
        since = self.headers.get("If-Modified-Since")
        if since and not self.headers.get("If-None-Match"):
            try:
                if int(stat.st_mtime) <= email.utils.parsedate_to_datetime(since).timestamp():
                    file.close()
                    self.send_response(304)
                    self.send_header("Vary", "Accept-Encoding")
                    self.end_headers()
                    return None
            except (TypeError, ValueError, OverflowError, IndexError):
                pass
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(original))
        self.send_header("Content-Encoding", encoding)
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(stat.st_size))
        self.send_header("Last-Modified", self.date_time_string(stat.st_mtime))
        self.end_headers()
        return file


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--precompressed", action="store_true", help="send the .br and .gz copies, as a host does")
    parser.add_argument("--port", type=int, default=0, help="0: one the system picks")
    parser.add_argument("folder")
    options = parser.parse_args()
    handler = PrecompressedHandler if options.precompressed else http.server.SimpleHTTPRequestHandler
    handler = partial(handler, directory=options.folder)
    with http.server.ThreadingHTTPServer(("127.0.0.1", options.port), handler) as server:
        host, port = server.server_address[:2]
        print(f"Serving HTTP on {host} port {port} (http://{host}:{port}/) ...", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            sys.exit(0)


if __name__ == "__main__":
    main()
