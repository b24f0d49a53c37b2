"""The game's start-up version check against a loopback update server, in a temporary game folder
with stub `update` and `modify` programs that record how they were started."""

import http.server
import os
import shutil
import socket
import tempfile
import threading
import time

from qmtest import TITLE, Checker, Display, Game, parse_args, send_close_request

VERSION_PATH = "/quellmoor/update/version.txt"
NO_CONNECTION = "インターネットに接続できませんでした．"
LOG_OPENED = "LOG : "  # the log's heading, written as the program starts
# Well under the check's 3 s deadline, well over a loaded machine's delay of a line.
REFUSED_AT_ONCE = 1.5
WINDOW_STEP = "VGA "  # the first line the start-up logs once its window and device exist

STUB = """#!/bin/sh
echo "$(basename "$0") $*" >> "$(dirname "$0")/started.txt"
"""


class Server:
    """A loopback HTTP server answering the version file with a given text."""

    def __init__(self, text):
        self.requests = []
        server = self
        body = text.encode()

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                server.requests.append(self.path)
                if self.path != VERSION_PATH:
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *a):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.address = "127.0.0.1:%d" % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def make_game_folder(game_dir, pending=()):
    folder = tempfile.mkdtemp(prefix="qm_vercheck_")
    for name in ("QM", "QM_Pack.dat", "QM_Pack2.dat"):
        shutil.copy2(os.path.join(game_dir, name), folder)
    for name in ("update", "modify"):
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write(STUB)
        os.chmod(path, 0o755)
    for name in pending:
        open(os.path.join(folder, name), "wb").close()
    return folder


def log_gap(g, first, second, timeout):
    """Seconds from the first sight of `first` in the game's log to the first of `second` (the
    log is written through at every line), or None if either is missing at the deadline or once
    the program has ended."""
    deadline = time.time() + timeout
    seen = {}
    while time.time() < deadline:
        ended = g.proc.poll() is not None
        log = g.log_text()
        now = time.time()
        for text in (first, second):
            if text in log:
                seen.setdefault(text, now)
        if len(seen) == 2 or ended:
            break
        time.sleep(0.02)
    return seen[second] - seen[first] if len(seen) == 2 else None


def wait_for_started(folder, timeout=30):
    path = os.path.join(folder, "started.txt")
    deadline = time.time() + timeout
    while time.time() < deadline:
        if os.path.exists(path):
            with open(path) as f:
                text = f.read()
            if text.endswith("\n"):
                return text.strip()
        time.sleep(0.05)
    return None


def same_version_starts(c, display, game_dir):
    server = Server("version:1.1.0.0\n")
    g = Game(game_dir, display, env={"QM_UPDATE_SERVER": server.address}).start()
    try:
        wid = g.wait_for_window(TITLE)
        c.check(wid is not None, "an equal version starts the game normally")
        c.check(server.requests == [VERSION_PATH], "the version file is asked for once (%s)" % server.requests)
        log = g.log_text()
        c.check("Recent Version on Internet: 1100\r\n" in log and "Now Version: 1100\r\n" in log,
                "both version lines are logged")
        if wid:
            send_close_request(display.name, wid)
            c.check(g.wait(30) == 0, "the game ends normally")
    finally:
        g.kill()
        server.close()


def newer_version_hands_over(c, display, game_dir):
    server = Server("version:1.12.0.3")
    folder = make_game_folder(game_dir)
    g = Game(folder, display, env={"QM_UPDATE_SERVER": server.address, "QM_MESSAGEBOX_ANSWER": "yes"}).start()
    try:
        g.wait(30)
        c.check(wait_for_started(folder) == "update 1.12.0.3", "update is started with the folder name as read")
        log = g.log_text()
        c.check(WINDOW_STEP not in log, "the game ends before it opens its window")
        c.check("Recent Version on Internet: 2203\r\n" in log, "the remote number is logged")
        c.check("ver. 1.12.0.3" in g.stderr.decode("cp932", errors="replace"),
                "the question shows the version as read")
    finally:
        g.kill()
        server.close()
        shutil.rmtree(folder, ignore_errors=True)


def pending_files_go_to_modify(c, display, game_dir):
    for pending, expected in ((("readme.tx_", "update.ex_"), "modify /R"), (("update.ex_",), "modify /U")):
        folder = make_game_folder(game_dir, pending)
        g = Game(folder, display).start()  # the default closed port: no connection
        try:
            # Timed from the log's opening, so the program's own start on a loaded machine does
            # not count: a closed port fails at once, far inside the check's 3 s deadline.
            took = log_gap(g, LOG_OPENED, NO_CONNECTION, 60)
            g.wait(30)
            c.check(took is not None and took < REFUSED_AT_ONCE,
                    "a server that cannot be reached costs no wait (%s after the log opened)"
                    % ("%.1f s" % took if took is not None else "no line"))
            c.check(NO_CONNECTION in g.log_text(), "the failed connection is logged")
            c.check(wait_for_started(folder) == expected, "%s hands over %s" % (pending, expected))
            c.check(WINDOW_STEP not in g.log_text(), "the game ends before it opens its window")
        finally:
            g.kill()
            shutil.rmtree(folder, ignore_errors=True)


def silent_server_costs_at_most_the_deadline(c, display, game_dir):
    """A server that accepts the connection and never answers: the window still opens soon."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    accepted = []
    threading.Thread(target=lambda: accepted.append((listener.accept(), time.time())), daemon=True).start()
    g = Game(game_dir, display, env={"QM_UPDATE_SERVER": "127.0.0.1:%d" % listener.getsockname()[1]}).start()
    try:
        given_up = g.wait_for_log(NO_CONNECTION, 30)
        ended = time.time()
        wid = g.wait_for_window(TITLE, 30)
        opened = time.time()
        c.check(bool(accepted), "the game did connect")
        # Counted from the connection: the start-up before it is not the check's wait.
        since = accepted[0][1] if accepted else 0
        c.check(given_up and ended - since < 3.6, "the check gives up after 3 s (%.1f s)" % (ended - since))
        c.check(wid is not None and opened - since < 6.0,
                "the window opens right after (%.1f s after the connection)" % (opened - since))
        c.check(NO_CONNECTION in g.log_text(), "the silent server counts as no connection")
        if wid:
            send_close_request(display.name, wid)
            c.check(g.wait(30) == 0, "the game ends normally")
    finally:
        g.kill()
        listener.close()


def main():
    args = parse_args()
    c = Checker()
    display = Display()
    try:
        same_version_starts(c, display, args.game_dir)
        newer_version_hands_over(c, display, args.game_dir)
        pending_files_go_to_modify(c, display, args.game_dir)
        silent_server_costs_at_most_the_deadline(c, display, args.game_dir)
    finally:
        display.close()
    c.finish()


if __name__ == "__main__":
    main()
