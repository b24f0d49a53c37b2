"""A loopback HTTP server over a folder for the update tests: it remembers the requests it saw
(path and User-Agent), and answers a path in `special` by its function (given the request
handler) instead of from the folder."""

import http.server
import threading


class Server:
    def __init__(self, root):
        self.requests = []
        self.special = {}
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *a, **k):
                super().__init__(*a, directory=root, **k)

            def do_GET(self):
                server.requests.append((self.path, self.headers.get("User-Agent", "")))
                answer = server.special.get(self.path)
                if answer:
                    answer(self)
                else:
                    super().do_GET()

            def log_message(self, *a):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        # A handler left stalling on purpose must not hold up the test's end.
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()
