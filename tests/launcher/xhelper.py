#!/usr/bin/env python3
"""Small helpers for the launcher test: port probes and holders, the window's
widget tree, a window-manager close request, one HTTP exchange, and the LAN
addresses the window is expected to list.

  xhelper.py free-port START        first port of START..START+19 a plain bind takes
  xhelper.py hold PORT...           binds and listens on every PORT it can, prints
                                    "ready", then waits until stdin closes
  xhelper.py port-free PORT         exit 0 when a listener could be bound on PORT now
  xhelper.py tree WINDOW            "fields N open X Y quit X Y" from the widget tree
  xhelper.py close WINDOW           sends WM_DELETE_WINDOW as a window manager would
  xhelper.py http PORT              prints the status line of GET / on 127.0.0.1:PORT
  xhelper.py lan-count              number of non-loopback IPv4 addresses of this host
"""
import ctypes
import ctypes.util
import os
import re
import socket
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from ports import port_is_free  # noqa: E402


def free_port(start):
    for port in range(start, start + 20):
        if port_is_free(port):
            return port
    return 0


def hold(ports):
    held = []
    for port in ports:
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        # As the server binds: a port whose last connection is still waiting
        # out its close (a launcher that was asked who it is) is held too.
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            s.bind(("0.0.0.0", port))
            s.listen(1)
            held.append(s)
        except OSError:
            s.close()  # somebody else holds it already: just as good
    print("ready", flush=True)
    sys.stdin.read()


def parse_tree(window):
    """The window's X subtree as nested dicts, from xwininfo's indentation."""
    out = subprocess.run(["xwininfo", "-tree", "-id", window], check=True,
                         capture_output=True, text=True).stdout
    line_re = re.compile(r"^(\s*)(0x[0-9a-f]+) .*?(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+)\s*$")
    root = {"indent": -1, "children": []}
    stack = [root]
    for line in out.splitlines():
        m = line_re.match(line)
        if not m:
            continue
        node = {"indent": len(m.group(1)), "id": m.group(2),
                "w": int(m.group(3)), "h": int(m.group(4)),
                "ax": int(m.group(7)), "ay": int(m.group(8)), "children": []}
        while stack[-1]["indent"] >= node["indent"]:
            stack.pop()
        stack[-1]["children"].append(node)
        stack.append(node)
    return root


def tree(window):
    # The toplevel the window manager sees holds "." and "." the widgets:
    # name, two text lines, the address fields, the button row, the data line.
    top = parse_tree(window)["children"]
    if len(top) != 1:
        sys.exit("unexpected window tree")
    widgets = top[0]["children"]
    rows = [w for w in widgets if len(w["children"]) == 2]
    if len(rows) != 1:
        sys.exit("no single button row in the window")
    open_button, quit_button = sorted(rows[0]["children"], key=lambda b: b["ax"])
    fields = len(widgets) - 5
    centre = lambda b: "%d %d" % (b["ax"] + b["w"] // 2, b["ay"] + b["h"] // 2)
    print("fields %d open %s quit %s" % (fields, centre(open_button), centre(quit_button)))


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def close(window):
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.POINTER(XEvent)]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("cannot open the display")
    ev = XEvent()
    ev.xclient.type = 33  # ClientMessage
    ev.xclient.window = int(window, 0)
    ev.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    ev.xclient.format = 32
    ev.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    ev.xclient.data[1] = 0  # CurrentTime
    if not x.XSendEvent(display, ev.xclient.window, 0, 0, ctypes.byref(ev)):
        sys.exit("XSendEvent failed")
    x.XFlush(display)
    x.XCloseDisplay(display)


def http(port):
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        s.sendall(b"GET / HTTP/1.0\r\n\r\n")
        data = b""
        while b"\r\n" not in data:
            chunk = s.recv(4096)
            if not chunk:
                break
            data += chunk
    print(data.split(b"\r\n", 1)[0].decode("latin-1"))


def lan_count():
    # An independent reading of the machine's addresses: those its host name
    # resolves to, plus the one outgoing traffic would use, minus loopback.
    found = set()
    try:
        found.update(socket.gethostbyname_ex(socket.gethostname())[2])
    except OSError:
        pass
    try:
        u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        u.connect(("10.255.255.255", 1))
        found.add(u.getsockname()[0])
        u.close()
    except OSError:
        pass
    print(len([a for a in found if not a.startswith("127.") and a != "0.0.0.0"]))


def main():
    cmd, args = sys.argv[1], sys.argv[2:]
    if cmd == "free-port":
        print(free_port(int(args[0])))
    elif cmd == "hold":
        hold([int(a) for a in args])
    elif cmd == "port-free":
        sys.exit(0 if port_is_free(int(args[0]), reuse=True) else 1)
    elif cmd == "tree":
        tree(args[0])
    elif cmd == "close":
        close(args[0])
    elif cmd == "http":
        http(int(args[0]))
    elif cmd == "lan-count":
        lan_count()
    else:
        sys.exit("unknown command " + cmd)


if __name__ == "__main__":
    main()
