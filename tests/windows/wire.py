#!/usr/bin/env python3
"""Raw HTTP exchanges that a real network produces and a test on loopback
rarely does: a request whose bytes arrive late or in parts, and a large body.

  wire.py late PORT      connects, waits 0.5 s, then sends GET /api/me
  wire.py split PORT     sends GET /api/me in two parts, 0.5 s apart
  wire.py upload PORT    posts a 2 MB list file in 64 KB pieces, 10 ms apart
  wire.py get PORT PATH  GET PATH; prints the body's SHA-256 and the status line
  wire.py post PORT PATH JSON  POST JSON to PATH; prints the status line and the body
  wire.py burst PORT ROUNDS  what a browser's first screen does, ROUNDS times: a
                         page's requests on several connections at once, one
                         more connection that sends only after a pause (a
                         browser's preconnect) and one that closes unused

Each prints the reply's status line (and, for upload, the body) and exits 1
when the connection ends without a reply. Every exchange is bounded to 30 s.
"""
import hashlib
import socket
import sys
import time


def connect(port):
    s = socket.create_connection(("127.0.0.1", port), timeout=30)
    s.settimeout(30)
    return s


def read_all(s):
    """What arrives until the server closes, resets or falls silent for the
    bound; the socket is closed after."""
    data = b""
    try:
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    except (ConnectionResetError, socket.timeout):
        pass
    s.close()
    return data


def read_reply(s):
    data = read_all(s)
    if not data.startswith(b"HTTP/"):
        print("no reply: the connection ended after %d bytes" % len(data))
        sys.exit(1)
    head, _, body = data.partition(b"\r\n\r\n")
    return head.split(b"\r\n")[0].decode("latin-1"), body


def request(port, method, path, body=b"", ctype=None):
    lines = ["%s %s HTTP/1.0" % (method, path), "Host: 127.0.0.1:%d" % port]
    if ctype:
        lines.append("Content-Type: " + ctype)
    if method == "POST":
        lines.append("Content-Length: %d" % len(body))
    return ("\r\n".join(lines) + "\r\n\r\n").encode() + body


BURST_PATHS = ["/", "/app/main.js", "/app/style.css", "/api/me", "/favicon.ico"]


def burst(port, rounds):
    """Every request of every round must get its reply within the bound;
    prints the slowest, or each one that got none and how long it waited."""
    import threading
    results, lock = [], threading.Lock()

    def one(path, pause):
        t0 = time.monotonic()
        try:
            s = connect(port)
            if path is None:  # opened and dropped unused
                s.close()
                return
            time.sleep(pause)
            s.sendall(request(port, "GET", path))
            data = read_all(s)
            ok = data.startswith(b"HTTP/1.0 200")
            what = data.split(b"\r\n", 1)[0].decode("latin-1") or "the connection closed or fell silent without a reply"
        except OSError as e:
            ok, what = False, "%s" % e
        with lock:
            results.append((ok, path, time.monotonic() - t0, what))

    for _ in range(rounds):
        jobs = [(p, 0.0) for p in BURST_PATHS] + [("/api/me", 1.5), (None, 0.0)]
        threads = [threading.Thread(target=one, args=job) for job in jobs]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    bad = [r for r in results if not r[0]]
    for _, path, took, what in bad:
        print("no reply to GET %s after %.1f s: %s" % (path, took, what))
    print("burst: %d requests in %d rounds, %d without a 200 reply; slowest %.2f s" %
          (len(results), rounds, len(bad), max(r[2] for r in results)))
    sys.exit(1 if bad else 0)


def main():
    what, port = sys.argv[1], int(sys.argv[2])
    if what == "burst":
        return burst(port, int(sys.argv[3]))
    s = connect(port)
    if what == "late":
        time.sleep(0.5)
        s.sendall(request(port, "GET", "/api/me"))
    elif what == "split":
        req = request(port, "GET", "/api/me")
        s.sendall(req[:12])
        time.sleep(0.5)
        s.sendall(req[12:])
    elif what == "upload":
        row = "김밥천국,식사,분식,점심에 좋음\r\n".encode()
        body = row * (2 * 1024 * 1024 // len(row) + 1)
        req = request(port, "POST", "/api/g/1/upload?name=list.csv", body, "text/csv")
        # In pieces with short pauses, as a real network delivers it: the
        # server meets an empty receive buffer many times while reading.
        for i in range(0, len(req), 65536):
            s.sendall(req[i:i + 65536])
            time.sleep(0.01)
    elif what == "post":  # wire.py post PORT PATH JSON: status line, then the body
        s.sendall(request(port, "POST", sys.argv[3], sys.argv[4].encode(), "application/json"))
        status, body = read_reply(s)
        print(status)
        print(body.decode("utf-8", "replace"))
        return
    elif what == "show":  # wire.py show PORT PATH: status line, then the body
        s.sendall(request(port, "GET", sys.argv[3]))
        status, body = read_reply(s)
        print(status)
        print(body.decode("utf-8", "replace"))
        return
    elif what == "get":
        s.sendall(request(port, "GET", sys.argv[3]))
        status, body = read_reply(s)
        print(hashlib.sha256(body).hexdigest(), status)
        return
    else:
        sys.exit("unknown exchange " + what)
    status, body = read_reply(s)
    print(status)
    if what == "upload":
        print(body.decode("utf-8", "replace"))


if __name__ == "__main__":
    try:
        main()
    except OSError as e:  # the server closed or reset the connection early
        print("no reply: %s" % e)
        sys.exit(1)
