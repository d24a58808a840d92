#!/usr/bin/env python3
"""What a copy of a very large database weighs in the server's memory.

Builds a database of SIZE_GB (default 2) in a fresh data folder, most of it
a table of its own filled with one recursive statement of large blobs, plus
two small groups; then starts the server program (build/ladlewheel) on it and
measures its resident memory (VmHWM from /proc, reset before each step) and
CPU time while it

  - takes its start-up copy (in the background, into backups/);
  - answers GET /api/admin/backup, read by a client that throws the bytes away;
  - takes the copy before a deletion (POST /api/admin/delgroup of a small group).

  python3 bench/backup_big.py [--size-gb 2] [--base REV]

With --base, the same steps run against the server of commit REV (built
once into build-bench-base/), for the figures before a change.

Everything it made is deleted at the end, also on failure. Bounded: one
server, one request at a time, each step waited for at most STEP_TIMEOUT
seconds. Needs about 5 x SIZE_GB free on the temporary folder's disk.
Ports come from LW_TEST_PORTS (default 20000-49999).
"""
import argparse
import os
import shutil
import socket
import sqlite3
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lwbench import base_build, http1, procs  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SERVER = os.path.join(ROOT, "build", "ladlewheel")
STEP_TIMEOUT = 600
BLOB = 1 << 20


def start(data):
    return procs.start_on(SERVER, data)


def build(data, size_gb):
    """The server makes the schema; the ballast goes in while it is stopped."""
    proc, port = start(data)
    try:
        http1.must(port, "POST", "/api/setup", body={"title": "큰 백업", "admin_ips": ""})
        ids = []
        for g in range(2):
            made = http1.must(port, "POST", "/api/group", f"bb{g:014x}", {"name": f"팀{g}", "nick": "팀장"})
            ids.append(made["group_id"])
    finally:
        procs.stop(proc)
    # The groups' first write took a copy of the small file: the start-up
    # copy measured below must be the large one.
    shutil.rmtree(os.path.join(data, "backups"), ignore_errors=True)
    db = sqlite3.connect(os.path.join(data, "ladlewheel.db"))
    db.execute("CREATE TABLE ballast (b BLOB)")
    rows = int(size_gb * (1 << 30) / BLOB)
    db.execute(f"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {rows}) "
               f"INSERT INTO ballast SELECT randomblob({BLOB}) FROM n")
    db.commit()
    db.close()
    return ids


def copies(data):
    d = os.path.join(data, "backups")
    return sorted(n for n in os.listdir(d) if n.endswith(".db")) if os.path.isdir(d) else []


def wait_for(cond, what):
    deadline = time.monotonic() + STEP_TIMEOUT
    while not cond():
        if time.monotonic() > deadline:
            raise SystemExit(f"{what}: not done within {STEP_TIMEOUT} s")
        time.sleep(0.05)


def download(port):
    """GET /api/admin/backup read to the end; (status line, body bytes)."""
    with socket.create_connection(("127.0.0.1", port), STEP_TIMEOUT) as s:
        s.sendall(http1.request_bytes("GET", "/api/admin/backup", host=f"127.0.0.1:{port}"))
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = s.recv(65536)
            if not chunk:
                break
            head += chunk
        status, _, rest = head.partition(b"\r\n")
        body = len(head.split(b"\r\n\r\n", 1)[1]) if b"\r\n\r\n" in head else 0
        while True:
            chunk = s.recv(1 << 20)
            if not chunk:
                break
            body += len(chunk)
        return status.decode("latin-1"), body


class Meter:
    """Peak memory and CPU time of the server over one step."""

    def __init__(self, pid):
        self.pid = pid

    def __enter__(self):
        procs.reset_peak_rss(self.pid)
        self.cpu = procs.cpu_seconds([self.pid])
        self.t0 = time.monotonic()
        return self

    def __exit__(self, *exc):
        self.seconds = time.monotonic() - self.t0
        self.cpu = procs.cpu_seconds([self.pid]) - self.cpu
        self.peak_mib = (procs.peak_rss_kb(self.pid) or 0) / 1024


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--size-gb", type=float, default=2.0)
    ap.add_argument("--base", help="measure the server of this commit instead")
    args = ap.parse_args()
    global SERVER
    if args.base:
        SERVER, commit = base_build.build(ROOT, args.base, int(os.environ.get("JOBS", "4")))
        print(f"server of {commit[:12]}")
    if not os.path.exists(SERVER):
        raise SystemExit("build the server first: make build")
    scratch = tempfile.mkdtemp(prefix="lw-backup-big-")
    proc = None
    try:
        data = os.path.join(scratch, "data")
        print(procs.machine_line())
        t0 = time.monotonic()
        ids = build(data, args.size_gb)
        db_size = os.path.getsize(os.path.join(data, "ladlewheel.db"))
        print(f"database: {db_size / (1 << 20):.0f} MiB, built in {time.monotonic() - t0:.1f} s")

        t0 = time.monotonic()
        proc, port = start(data)
        m = Meter(proc.pid)
        m.t0, m.cpu = t0, 0.0
        wait_for(lambda: copies(data) and not any(".part" in n for n in os.listdir(os.path.join(data, "backups"))),
                 "the start-up copy")
        m.__exit__()
        m.peak_mib = (procs.peak_rss_kb(proc.pid) or 0) / 1024  # the whole process life so far
        print(f"start-up copy: {m.seconds:.1f} s, server peak {m.peak_mib:.1f} MiB, CPU {m.cpu:.1f} s")

        with Meter(proc.pid) as m:
            status, got = download(port)
        if not status.startswith("HTTP/1.0 200") or got != db_size:
            raise SystemExit(f"download: {status}, {got} of {db_size} bytes")
        print(f"download: {got / (1 << 20):.0f} MiB in {m.seconds:.1f} s "
              f"({got / (1 << 20) / m.seconds:.0f} MiB/s), server peak {m.peak_mib:.1f} MiB, CPU {m.cpu:.1f} s")

        before = set(copies(data))
        with Meter(proc.pid) as m:
            http1.must(port, "POST", "/api/admin/delgroup", body={"group_id": ids[0]})
        made = set(copies(data)) - before
        if not any("-delgroup" in n for n in made):
            raise SystemExit(f"the deletion kept no copy: {sorted(made)}")
        print(f"deletion with its copy: {m.seconds:.1f} s, server peak {m.peak_mib:.1f} MiB, CPU {m.cpu:.1f} s")
    finally:
        if proc:
            procs.stop(proc)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
