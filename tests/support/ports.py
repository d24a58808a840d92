#!/usr/bin/env python3
"""Whether a TCP port can be bound now: the one port probe of the scripts that
start servers for the tests and the benchmark.

  ports.py free PORT [HOST] [--reuse]   exit 0 when PORT can be bound on HOST
                                        (default 0.0.0.0) now
"""
import socket
import sys


def port_is_free(port, host="0.0.0.0", reuse=False):
    """True when a listener could bind host:port now. With reuse the probe
    binds the way the servers do, so that connections an earlier run left in
    TIME_WAIT do not count as taking the port."""
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        if reuse:
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.bind((host, port))
        return True
    except OSError:
        return False
    finally:
        s.close()


def main(args):
    reuse = "--reuse" in args
    args = [a for a in args if a != "--reuse"]
    if len(args) not in (2, 3) or args[0] != "free" or not args[1].isdigit():
        sys.exit(__doc__)
    host = args[2] if len(args) == 3 else "0.0.0.0"
    sys.exit(0 if port_is_free(int(args[1]), host, reuse) else 1)


if __name__ == "__main__":
    main(sys.argv[1:])
