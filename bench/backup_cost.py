#!/usr/bin/env python3
"""What a copy of the database costs at an office's size after years of use.

Seeds GROUPS groups with YEARS years of weekday lunches (draws, votes,
visits) straight into a fresh server's file, then measures against the
server program (build/ladlewheel):

  - the start-up copy: from the server's start to the day's copy in backups/;
  - the download: GET /api/admin/backup, its time and size;
  - what a copy does to writes: the time of small writes (POST /api/view)
    alone, and while downloads run one after another beside them.

  python3 bench/backup_cost.py [--groups 50] [--years 3] [--writes 200] [--downloads 5]

Ports come from LW_TEST_PORTS (default 20000-49999). Bounded: one server, one
writer and one downloader at a time, a fixed number of requests each.
"""
import argparse
import os
import random
import shutil
import sqlite3
import statistics
import sys
import tempfile
import threading
import time
from datetime import date, timedelta

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lwbench import http1, procs  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SERVER = os.path.join(ROOT, "build", "ladlewheel")
NEW_NAME = "안 가본 데 가기"


def start(data, port):
    return procs.start_on(SERVER, data, port)


def stop(proc):
    procs.stop(proc, grace=10)


def seed(db_path, groups, years, rng):
    """Five to ten members per group, forty places, and every weekday of the
    years: a meal drawn once or twice with a vote from most members and
    confirmed, and a dessert on half of the days."""
    db = sqlite3.connect(db_path)
    db.execute("BEGIN")
    start_day = date.today() - timedelta(days=365 * years)
    days = [start_day + timedelta(days=i) for i in range(365 * years) if (start_day + timedelta(days=i)).weekday() < 5]
    for g in range(groups):
        code = "".join(rng.choice("ABCDEFGHJKLMNPQRSTUVWXYZ23456789") for _ in range(6))
        gid = db.execute("INSERT INTO groups (name, code, created) VALUES (?, ?, ?)",
                         (f"팀{g + 1}", code, f"{start_day}T09:00:00")).lastrowid
        members = [f"{g:08x}{m:08x}" for m in range(rng.randint(5, 10))]
        for i, uid in enumerate(members):
            db.execute("INSERT INTO members (group_id, uid, nick, role, joined) VALUES (?, ?, ?, ?, ?)",
                       (gid, uid, f"동료{i}", "owner" if i == 0 else "member", f"{start_day}T09:0{i % 10}:00"))
        meals = [f"식당{i}" for i in range(32)]
        desserts = [f"카페{i}" for i in range(8)]
        for kind, names in (("meal", meals + [NEW_NAME]), ("dessert", desserts + [NEW_NAME])):
            for n in names:
                db.execute("INSERT INTO restaurants (group_id, name, kind, category, memo) VALUES (?, ?, ?, ?, ?)",
                           (gid, n, kind, "한식" if kind == "meal" else "카페", "점심특선 있음"))
        for d in days:
            for kind, names, chance in (("meal", meals, 1.0), ("dessert", desserts, 0.5)):
                if rng.random() > chance:
                    continue
                spins = rng.choice((1, 1, 2))
                for s in range(spins):
                    last = s == spins - 1
                    name = rng.choice(names)
                    sid = db.execute(
                        "INSERT INTO spins (group_id, kind, name, d, ts, status, by_uid) VALUES (?, ?, ?, ?, ?, ?, ?)",
                        (gid, kind, name, str(d), f"{d}T11:5{s}:00.123456", "confirmed" if last else "rejected",
                         members[0])).lastrowid
                    voters = rng.sample(members, max(1, len(members) * 2 // 3))
                    for uid in voters:
                        db.execute("INSERT INTO votes (spin_id, uid, vote) VALUES (?, ?, ?)",
                                   (sid, uid, 1 if last else -1))
                    if last:
                        db.execute("INSERT INTO visits (group_id, kind, name, d, spin_id) VALUES (?, ?, ?, ?, ?)",
                                   (gid, kind, name, str(d), sid))
    db.commit()
    counts = {t: db.execute(f"SELECT COUNT(*) FROM {t}").fetchone()[0]
              for t in ("groups", "members", "restaurants", "spins", "votes", "visits")}
    db.close()
    return counts


def timed(fn):
    t = time.perf_counter()
    out = fn()
    return (time.perf_counter() - t) * 1000, out


def writes(port, n):
    out = []
    for i in range(n):
        ms, (status, _) = timed(lambda: http1.call(port, "POST", "/api/view", "ab" * 8, {"view": "slot"}))
        if status != 200:
            raise SystemExit(f"a write failed: {status}")
        out.append(ms)
    return out


def summary(ms):
    ms = sorted(ms)
    return f"p50 {statistics.median(ms):7.1f} ms   p95 {ms[int(len(ms) * 0.95) - 1]:7.1f} ms   max {ms[-1]:7.1f} ms"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--groups", type=int, default=50)
    ap.add_argument("--years", type=int, default=3)
    ap.add_argument("--writes", type=int, default=200)
    ap.add_argument("--downloads", type=int, default=5)
    args = ap.parse_args()
    if not os.access(SERVER, os.X_OK):
        raise SystemExit("build the server first: make build")
    rng = random.Random(7)

    with tempfile.TemporaryDirectory(prefix="lw-backup-bench-") as data:
        proc, port = start(data, procs.pick_port())
        http1.must(port, "POST", "/api/setup", body={"title": "벤치마크", "admin_ips": ""})
        stop(proc)
        t0 = time.perf_counter()
        counts = seed(os.path.join(data, "ladlewheel.db"), args.groups, args.years, rng)
        seeded = time.perf_counter() - t0
        size = os.path.getsize(os.path.join(data, "ladlewheel.db"))
        # The setup's copy of an empty file goes, so the start-up copy is seen.
        shutil.rmtree(os.path.join(data, "backups"), ignore_errors=True)

        t0 = time.perf_counter()
        proc, port = start(data, procs.pick_port())
        try:
            while not os.path.isdir(os.path.join(data, "backups")) or not [
                    n for n in os.listdir(os.path.join(data, "backups")) if n.endswith(".db")]:
                if time.perf_counter() - t0 > 120:
                    raise SystemExit("no start-up copy within 120 s")
                time.sleep(0.005)
            startup_ms = (time.perf_counter() - t0) * 1000

            downloads = []
            for _ in range(args.downloads):
                ms, raw = timed(lambda: http1.exchange(port, "GET", "/api/admin/backup", timeout=120))
                status, body = http1.split_reply(raw)
                if status != 200:
                    raise SystemExit(f"the download failed: {status}")
                downloads.append(ms)

            alone = writes(port, args.writes)
            busy = threading.Event()
            done = threading.Event()

            def downloader():
                while not done.is_set():
                    busy.set()
                    http1.exchange(port, "GET", "/api/admin/backup", timeout=120)

            th = threading.Thread(target=downloader, daemon=True)
            th.start()
            busy.wait(10)
            beside = writes(port, args.writes)
            done.set()
            th.join(130)
        finally:
            stop(proc)

    print(f"database: {args.groups} groups, {args.years} years of weekdays: "
          + ", ".join(f"{v} {k}" for k, v in counts.items()) + f"; {size / 1048576:.1f} MB (seeded in {seeded:.1f} s)")
    print(f"start-up copy, from the server's start:   {startup_ms:8.1f} ms")
    print(f"download GET /api/admin/backup ({len(body) / 1048576:.1f} MB):  "
          f"median {statistics.median(downloads):7.1f} ms   max {max(downloads):7.1f} ms   (n={len(downloads)})")
    print(f"small writes alone:                       {summary(alone)}")
    print(f"small writes beside back-to-back copies:  {summary(beside)}")


if __name__ == "__main__":
    main()
