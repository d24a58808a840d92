#!/usr/bin/env python3
"""On a full disk the administrator can still delete a group and restore.

The server program runs with its data folder on a small tmpfs mounted in a
private mount namespace (so nothing outside this process tree sees it). The
disk is filled to the last byte; an ordinary write then fails, and the
administrator's deletions still succeed, without their safety copy and
saying so, twice in a row (the room given up for the first is held back
again for the second), and so does going back to a copy taken earlier.

  tests/attack/full_disk.py build/ladlewheel

Needs root (for the namespace and the mount): without it the test fails, it
never skips. Ports come from LW_TEST_PORTS.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "bench"))
from lwbench import http1, procs  # noqa: E402

INNER = "LW_FULL_DISK_INNER"
DISK_MB = 96  # room for a copy beside the 64 MB the copies leave free
GROUPS = 3
PLACES = 60
DISK_FULL = "디스크 공간이 부족해"


def fail(why):
    print("FAIL: " + why, flush=True)
    sys.exit(1)


def expect(cond, why):
    if not cond:
        fail(why)


def start(server, data):
    port = procs.pick_port()
    env = dict(os.environ, LW_DATA=data)
    proc = subprocess.Popen([server, str(port)], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    line = proc.stdout.readline().decode("utf-8", "replace")
    if "http://localhost:" not in line:
        proc.kill()
        fail("the server did not start: " + line)
    return proc, int(line.split("http://localhost:")[1].split()[0])


def fill(path):
    """Writes zeros into path until the disk takes no byte more."""
    chunk = b"\0" * 65536
    with open(path, "wb", buffering=0) as f:
        for size in (65536, 4096, 512, 1):
            while True:
                try:
                    f.write(chunk[:size])
                except OSError:
                    break


def groups(port):
    status, reply = http1.call(port, "GET", "/api/admin")
    expect(status == 200 and reply, f"GET /api/admin answered {status}")
    return [g["id"] for g in reply["groups"]]


def backups(port):
    status, reply = http1.call(port, "GET", "/api/admin/backups")
    expect(status == 200 and reply, f"GET /api/admin/backups answered {status}")
    return reply["backups"]


def wait_until(cond, what, seconds=30):
    deadline = time.monotonic() + seconds
    while not cond():
        expect(time.monotonic() < deadline, f"{what}: not within {seconds} s")
        time.sleep(0.05)


def inner(server):
    disk = tempfile.mkdtemp(prefix="lw-full-disk-")
    subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={DISK_MB}m", "tmpfs", disk], check=True)
    proc = None
    try:
        data = os.path.join(disk, "data")
        proc, port = start(server, data)
        http1.must(port, "POST", "/api/setup", body={"title": "가득 찬 디스크", "admin_ips": ""})
        ids = []
        for g in range(GROUPS):
            owner = f"fd{g:014x}"
            made = http1.must(port, "POST", "/api/group", owner, {"name": f"팀{g}", "nick": "팀장"})
            ids.append(made["group_id"])
            for i in range(PLACES):
                http1.must(port, "POST", f"/api/g/{made['group_id']}/add", owner,
                           {"name": f"식당{i}", "memo": "메모" * 40})
        expect(os.path.exists(os.path.join(data, "ladlewheel.reserve")), "no reserve was made at start-up")
        # The day's copy of the small database, taken in the background.
        wait_until(lambda: any(c["kind"] == "daily" for c in backups(port)), "the day's copy")

        fill(os.path.join(disk, "filler"))
        free = shutil.disk_usage(disk).free
        expect(free < 4096, f"the disk still has {free} bytes free")
        # An ordinary write finds no room: the disk is truly full.
        status, reply = http1.call(port, "POST", f"/api/g/{ids[0]}/add", f"fd{0:014x}",
                                   {"name": "새 식당" * 5, "memo": "가" * 200})
        expect(status == 500 and DISK_FULL in (reply or {}).get("error", ""),
               f"a write on the full disk answered {status}: {reply}")

        for gid in ids[:2]:
            status, reply = http1.call(port, "POST", "/api/admin/delgroup", body={"group_id": gid})
            expect(status == 200 and reply and reply.get("ok") is True,
                   f"deleting group {gid} on the full disk answered {status}: {reply}")
            expect(DISK_FULL in reply.get("copy_error", ""), f"the reply does not say the copy was left out: {reply}")
            expect(gid not in groups(port), f"group {gid} is still there")
        expect(groups(port) == ids[2:], "a group other than the deleted ones went")
        status, reply = http1.call(port, "GET", "/api/admin/backups")
        expect(status == 200 and DISK_FULL in ((reply or {}).get("failure") or {}).get("message", ""),
               f"the administrator does not see the missing copy: {reply}")
        # Going back to the copy taken before the disk filled up works too,
        # without a copy of the state it replaces.
        copies = [c for c in reply["backups"] if c["kind"] == "daily"]
        expect(copies, f"no daily copy to go back to: {reply}")
        status, back = http1.call(port, "POST", "/api/admin/restore?name=" + copies[0]["name"])
        expect(status == 200 and back and back.get("kept") is None and DISK_FULL in back.get("copy_error", ""),
               f"restoring on the full disk answered {status}: {back}")
        expect(len(groups(port)) == copies[0]["groups"], "the restored state is not the copy's")
        expect(os.path.exists(os.path.join(data, "ladlewheel.reserve")), "the reserve was not made again")
        print(f"ok: {len(ids[:2])} deletions and a restore on a full {DISK_MB} MB disk answered 200, "
              "each without its copy", flush=True)
    finally:
        if proc:
            procs.stop(proc)
        subprocess.run(["umount", disk], check=False)
        os.rmdir(disk)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    server = os.path.abspath(sys.argv[1])
    if os.environ.get(INNER) == "1":
        inner(server)
        return
    if os.geteuid() != 0:
        fail("needs root: the data folder is a tmpfs mounted in a private mount namespace")
    env = dict(os.environ, **{INNER: "1"})
    deadline = 120
    try:
        r = subprocess.run(["unshare", "--mount", "--propagation", "private", sys.executable,
                            os.path.abspath(__file__), server], env=env, timeout=deadline)
    except subprocess.TimeoutExpired:
        fail(f"not done within {deadline} s")
    sys.exit(r.returncode)


if __name__ == "__main__":
    main()
