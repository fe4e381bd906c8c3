"""scripts/serve-web, the server of ./run --web: run on a folder of its own, asked over HTTP.

    python3 serve_web_test.py [SERVE_WEB]
"""
import email.utils
import http.client
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.environ.get("QUEN_SERVE_WEB") or os.path.join(HERE, "..", "..", "scripts", "serve-web")
LONG_LIVED = "public, max-age=31536000, immutable"


class ServeWebTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.folder = os.path.join(cls.scratch.name, "page")
        os.mkdir(cls.folder)
        os.mkdir(os.path.join(cls.folder, "sub"))
        cls.files = {
            "index.html": b"<!DOCTYPE html><title>page</title>",
            "manifest.json": b'{"files": {}}',
            "quenmere.js": b"var createQuenmere;",
            "quenmere.wasm": b"\0asm\1\0\0\0",
            "Quenmere.krr": b"kreResource1.00",
            "Quenmere.ogg": b"OggS",
            "DejaVuSans.ttf": b"\0\1\0\0",
            "quenmere.css": b"body {}",
        }
        for name, data in cls.files.items():
            with open(os.path.join(cls.folder, name), "wb") as f:
                f.write(data)
        with open(os.path.join(cls.scratch.name, "secret"), "wb") as f:
            f.write(b"not the page's")
        cls.server = subprocess.Popen([sys.executable, SERVER, "--port", "0", cls.folder], stdout=subprocess.PIPE,
                                      stderr=subprocess.DEVNULL, text=True)
        line = cls.server.stdout.readline()
        prefix = "Quenmere is served at http://127.0.0.1:"
        if not line.startswith(prefix):
            cls.server.kill()
            raise AssertionError(f"the server said {line!r}")
        cls.port = int(line[len(prefix):].split("/")[0])

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait(10)
        cls.scratch.cleanup()

    def get(self, path, headers=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        try:
            connection.request("GET", path, headers=headers or {})
            response = connection.getresponse()
            return response.status, response.headers, response.read()
        finally:
            connection.close()

    def test_types_and_caching(self):
        # path, file, type, Cache-Control
        cases = [
            ("/", "index.html", "text/html; charset=utf-8", "no-cache"),
            ("/index.html", "index.html", "text/html; charset=utf-8", "no-cache"),
            ("/manifest.json", "manifest.json", "application/json", "no-cache"),
            ("/quenmere.wasm?v=0123abcd", "quenmere.wasm", "application/wasm", LONG_LIVED),
            ("/quenmere.js?v=0123abcd", "quenmere.js", "text/javascript; charset=utf-8", LONG_LIVED),
            ("/quenmere.css?v=0123abcd", "quenmere.css", "text/css; charset=utf-8", LONG_LIVED),
            ("/Quenmere.krr?v=0123abcd", "Quenmere.krr", "application/octet-stream", LONG_LIVED),
            ("/Quenmere.ogg?v=0123abcd", "Quenmere.ogg", "audio/ogg", LONG_LIVED),
            ("/DejaVuSans.ttf?v=0123abcd", "DejaVuSans.ttf", "font/ttf", LONG_LIVED),
            # Without a version the same file may change with the next build.
            ("/quenmere.wasm", "quenmere.wasm", "application/wasm", "no-cache"),
            ("/Quenmere.krr?x=1", "Quenmere.krr", "application/octet-stream", "no-cache"),
        ]
        for path, name, content_type, cache in cases:
            with self.subTest(path=path):
                status, headers, body = self.get(path)
                self.assertEqual(status, 200)
                self.assertEqual(body, self.files[name])
                self.assertEqual(headers["Content-Type"], content_type)
                self.assertEqual(headers["Cache-Control"], cache)
                self.assertEqual(headers["X-Content-Type-Options"], "nosniff")

    def test_what_is_not_there_is_not_kept(self):
        # A miss is never long-lived, even at a versioned address: the next build may have it.
        for path in ["/missing.js?v=0123abcd", "/missing.wasm", "/../secret", "/%2e%2e/secret", "/sub/", "/sub"]:
            with self.subTest(path=path):
                status, headers, body = self.get(path)
                self.assertIn(status, (301, 404))
                self.assertEqual(headers["Cache-Control"], "no-cache")
                self.assertNotIn(b"not the page's", body)

    def test_revalidation_of_an_unchanged_page(self):
        status, headers, _ = self.get("/index.html")
        self.assertEqual(status, 200)
        later = {"If-Modified-Since": headers["Last-Modified"]}
        status, headers, body = self.get("/index.html", later)
        self.assertEqual((status, body, headers["Cache-Control"]), (304, b"", "no-cache"))
        # A new build's page is sent again.
        path = os.path.join(self.folder, "index.html")
        stamp = email.utils.parsedate_to_datetime(later["If-Modified-Since"]).timestamp() + 10
        os.utime(path, (stamp, stamp))
        status, _, body = self.get("/index.html", later)
        self.assertEqual((status, body), (200, self.files["index.html"]))

    def test_only_this_machine_can_connect(self):
        # The listening socket, as the kernel lists it: bound to 127.0.0.1, not to every address.
        listening = []
        for table in ["/proc/net/tcp", "/proc/net/tcp6"]:
            with open(table) as f:
                for line in f.readlines()[1:]:
                    local, state = line.split()[1], line.split()[3]
                    address, port = local.split(":")
                    if state == "0A" and int(port, 16) == self.port:
                        listening.append(address)
        self.assertEqual(listening, ["0100007F"])


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        SERVER = sys.argv.pop(1)
    unittest.main()
