#!/usr/bin/env python3
"""Raw HTTP exchanges that a real network produces and a test on loopback
rarely does: a request whose bytes arrive late or in parts, and a large body.

  wire.py late PORT      connects, waits 0.5 s, then sends GET /api/me
  wire.py split PORT     sends GET /api/me in two parts, 0.5 s apart
  wire.py upload PORT    posts a 2 MB list file in 64 KB pieces, 10 ms apart
  wire.py get PORT PATH  GET PATH; prints the body's SHA-256 and the status line
  wire.py post PORT PATH JSON  POST JSON to PATH; prints the status line and the body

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


def read_reply(s):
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


def main():
    what, port = sys.argv[1], int(sys.argv[2])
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
