"""A small language-server client for tests and benchmarks: rgs --lsp in a child process,
messages framed with Content-Length, replies matched to requests by id, notifications kept
in order."""
import json
import queue
import subprocess
import threading
import time


class ServerGone(Exception):
    pass


class Client:
    def __init__(self, rgs, timeout=30):
        self.proc = subprocess.Popen([rgs, "--lsp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
        self.timeout = timeout
        self.next_id = 0
        self.inbox = queue.Queue()
        self.notifications = []
        threading.Thread(target=self._reader, daemon=True).start()

    def _reader(self):
        out = self.proc.stdout
        while True:
            header = b""
            while not header.endswith(b"\r\n\r\n"):
                c = out.read(1)
                if not c:
                    self.inbox.put(None)
                    return
                header += c
            length = None
            for line in header.decode("ascii").split("\r\n"):
                if line.lower().startswith("content-length:"):
                    length = int(line.split(":", 1)[1])
            body = out.read(length)
            self.inbox.put(json.loads(body.decode("utf-8")))

    def raw(self, data):
        self.proc.stdin.write(data)
        self.proc.stdin.flush()

    def send(self, message):
        body = json.dumps(message).encode("utf-8")
        self.raw(b"Content-Length: %d\r\n\r\n" % len(body) + body)

    def receive(self, timeout=None):
        try:
            message = self.inbox.get(timeout=timeout or self.timeout)
        except queue.Empty:
            raise ServerGone("no message from the server in time")
        if message is None:
            raise ServerGone("the server closed its output")
        return message

    def reply(self, id_):
        """The reply with this id; notifications met on the way are kept."""
        while True:
            message = self.receive()
            if "method" not in message and message.get("id") == id_:
                return message
            self.notifications.append(message)

    def request(self, method, params=None):
        """The whole reply: its result or its error."""
        self.next_id += 1
        message = {"jsonrpc": "2.0", "id": self.next_id, "method": method}
        if params is not None:
            message["params"] = params
        self.send(message)
        return self.reply(self.next_id)

    def result(self, method, params=None):
        reply = self.request(method, params)
        if "error" in reply:
            raise AssertionError(f"{method} failed: {reply['error']}")
        return reply["result"]

    def notify(self, method, params=None):
        message = {"jsonrpc": "2.0", "method": method}
        if params is not None:
            message["params"] = params
        self.send(message)

    def notification(self, method, match=lambda params: True):
        """The next notification of this method (kept ones first) whose params match."""
        for i, message in enumerate(self.notifications):
            if message.get("method") == method and match(message["params"]):
                return self.notifications.pop(i)["params"]
        while True:
            message = self.receive()
            if message.get("method") == method and match(message["params"]):
                return message["params"]
            self.notifications.append(message)

    def initialize(self, capabilities=None):
        result = self.result("initialize", {"processId": None, "rootUri": None,
                                            "capabilities": capabilities or {}})
        self.notify("initialized", {})
        return result

    def open(self, uri, text, version=1):
        """Opens a document and returns its first diagnostics."""
        self.notify("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "rgs",
                                                              "version": version, "text": text}})
        return self.diagnostics(uri, version)

    def diagnostics(self, uri, version):
        return self.notification("textDocument/publishDiagnostics",
                                 lambda p: p["uri"] == uri and p.get("version") == version)["diagnostics"]

    def close(self):
        """shutdown and exit; the process status."""
        self.result("shutdown")
        self.notify("exit")
        return self.wait()

    def wait(self, timeout=30):
        deadline = time.monotonic() + timeout
        while self.proc.poll() is None and time.monotonic() < deadline:
            time.sleep(0.01)
        if self.proc.poll() is None:
            self.proc.kill()
            raise ServerGone("the server did not end")
        return self.proc.returncode


def position(line, character):
    return {"line": line, "character": character}


def at(uri, line, character, **more):
    params = {"textDocument": {"uri": uri}, "position": position(line, character)}
    params.update(more)
    return params
