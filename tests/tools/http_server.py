#!/usr/bin/env python3
"""A small HTTP server on 127.0.0.1 for the tests: serves the files of a folder, plus

  /status/<code>          answers <code> with a short body
  /delay/<ms>/<path>      waits <ms> milliseconds, then serves <path>
  /redirect?to=<url>      answers 302 with <url> as its Location

It binds a free port, prints "PORT <n>" on its first line, and stops when its standard
input closes (the test that started it has ended) or on SIGTERM.
"""
import argparse
import http.server
import os
import sys
import threading
import time
import urllib.parse


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):  # quiet: the test output stays readable
        pass

    def do_GET(self):
        parts = self.path.split("?", 1)[0].split("/")
        if len(parts) >= 3 and parts[1] == "status":
            code = int(parts[2])
            body = ("status %d\n" % code).encode()
            self.send_response(code)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        if len(parts) >= 2 and parts[1] == "redirect":
            query = urllib.parse.parse_qs(self.path.split("?", 1)[1] if "?" in self.path else "")
            self.send_response(302)
            self.send_header("Location", query.get("to", ["/"])[0])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if len(parts) >= 4 and parts[1] == "delay":
            time.sleep(int(parts[2]) / 1000.0)
            self.path = "/" + "/".join(parts[3:])
        super().do_GET()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    args = parser.parse_args()
    root = os.path.abspath(args.root)

    def make(*a, **kw):
        return Handler(*a, directory=root, **kw)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), make)
    server.daemon_threads = True
    print("PORT %d" % server.server_address[1], flush=True)

    def watch_stdin():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
