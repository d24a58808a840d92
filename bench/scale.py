#!/usr/bin/env python3
"""CPU per request as the office's data grows: the state at a month and at
three years of history and with 40, 300 and 3,000 places, /api/me, the
administrator's and a group's statistics at 50 groups x 3 years, and the
page; this server beside an earlier build (--base) and beside the design's
floor (bench/floor/: a thread per connection with sendfile, and the same
with sqlite3_open_v2 and the state's statements), in alternating rounds.

Each measurement starts the subject on its own copy of the fixture, sends
a few requests to warm it, then a fixed number of requests (each on a new
connection, a few at a time) and divides the server's CPU time (utime +
stime of all its threads, from /proc) by them. The subjects take turns
within each round and the one that goes first moves on with the round, so
a machine that gets busier or quieter shows in every subject alike.

  bash bench/run.sh scale [--base BIN] [--rounds 5] [--rows "state-1m state-3y"]
      [--pin-server 0] [--pin-load 1-2] [--scale 1.0]
"""
import argparse
import datetime
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lwbench import http1, procs, seed  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# row: (fixture, path, visitor family (None: no cookie), requests, floor program)
ROWS = {
    "state-1m": ("month", "/api/g/{gid}/state?kind=meal", 1, 3000, "state"),
    "state-3y": ("years", "/api/g/{gid}/state?kind=meal", 1, 3000, "state"),
    "places-300": ("places300", "/api/g/{gid}/state?kind=meal", 1, 2000, "state"),
    "places-3000": ("places3000", "/api/g/{gid}/state?kind=meal", 1, 400, "state"),
    "me": ("month", "/api/me", 1, 3000, None),
    "admin-stats": ("stats", "/api/admin/stats", None, 200, None),
    "group-stats": ("stats", "/api/g/{gid}/stats", 1, 1000, None),
    "page": ("month", "/", 1, 3000, "static"),
}
DEFAULT_ROWS = "state-1m state-3y places-300 places-3000 me admin-stats group-stats page"


def working_days_back(n):
    """The last n working days before today, oldest first."""
    out, day = [], datetime.date.today()
    while len(out) < n:
        day -= datetime.timedelta(days=1)
        if day.weekday() < 5:
            out.append(day)
    return out[::-1]


def add_full_history(db_path, gids, days):
    """Three years as they are lived: on each working day every group draws
    its lunch (a third of the days once rejected first), five votes per
    draw, the lunch confirmed, and a coffee every other day."""
    meals = [n for k, n, _, _ in seed.PLACES if k == "meal"]
    desserts = [n for k, n, _, _ in seed.PLACES if k == "dessert"]
    db = seed.connect(db_path)
    try:
        db.execute("BEGIN IMMEDIATE")
        for i, day in enumerate(working_days_back(days)):
            d = day.isoformat()
            for gid in gids:
                plan = [("meal", meals[(i * 7 + gid) % len(meals)])]
                if (i + gid) % 2 == 0:
                    plan.append(("dessert", desserts[(i + gid) % len(desserts)]))
                for kind, name in plan:
                    if (i + gid) % 3 == 0:  # a draw disliked and drawn again
                        cur = db.execute(
                            "INSERT INTO spins (group_id, kind, name, category, d, ts, status, by_uid)"
                            " VALUES (?, ?, ?, '', ?, ?, 'rejected', ?)",
                            (gid, kind, meals[(i + 3) % len(meals)], d, f"{d}T11:45:00", seed.uid(gid, 1)))
                        db.executemany("INSERT INTO votes (spin_id, uid, vote) VALUES (?, ?, -1)",
                                       [(cur.lastrowid, seed.uid(gid, m)) for m in range(3)])
                    cur = db.execute(
                        "INSERT INTO spins (group_id, kind, name, category, d, ts, status, by_uid)"
                        " VALUES (?, ?, ?, '', ?, ?, 'confirmed', ?)",
                        (gid, kind, name, d, f"{d}T11:50:00.5", seed.uid(gid, 1)))
                    sid = cur.lastrowid
                    db.executemany("INSERT INTO votes (spin_id, uid, vote) VALUES (?, ?, ?)",
                                   [(sid, seed.uid(gid, m), 1 if m else -1) for m in range(seed.MEMBERS)])
                    db.execute("INSERT INTO visits (group_id, kind, name, d, spin_id) VALUES (?, ?, ?, ?, ?)",
                               (gid, kind, name, d, sid))
        db.execute("COMMIT")
    finally:
        db.close()


def add_places(db_path, gid, total):
    """More places in the group's list, up to `total` active ones."""
    cats = ["한식", "중식", "일식", "양식", "분식", "아시안", "", "고기"]
    db = seed.connect(db_path)
    try:
        have = db.execute("SELECT COUNT(*) FROM restaurants WHERE group_id = ? AND active = 1",
                          (gid,)).fetchone()[0]
        db.execute("BEGIN IMMEDIATE")
        db.executemany(
            "INSERT INTO restaurants (group_id, name, kind, category, memo) VALUES (?, ?, ?, ?, ?)",
            [(gid, f"식당{i:04d}", "meal" if i % 6 else "dessert", cats[i % len(cats)], "메모" if i % 4 == 0 else "")
             for i in range(total - have)])
        db.execute("COMMIT")
    finally:
        db.close()


def make_fixture(name, binary, work):
    """A data folder for the fixture, made by `binary` (so the file has that
    build's layout) and filled beside it. Returns (folder, state group id)."""
    folder = os.path.join(work, "fixture-" + name)
    server = procs.Ladlewheel("seed-" + name, binary, folder, None, work).start()
    try:
        seed.setup(server.port)
        gid, _code = seed.api_group(server.port, 0)
    finally:
        server.stop()
    db = os.path.join(folder, "ladlewheel.db")
    if name in ("month", "places300", "places3000"):
        seed.add_history(db, gid)
        if name != "month":
            add_places(db, gid, int(name[len("places"):]))
    elif name == "years":
        add_full_history(db, [gid], 3 * 261)
    elif name == "stats":
        first, last = seed.clone_groups(db, gid, 49)
        add_full_history(db, [gid] + list(range(first, last + 1)), 3 * 261)
    shutil.rmtree(os.path.join(folder, "backups"), ignore_errors=True)
    return folder, gid


class Load:
    """`total` requests, `width` at a time, each on a new connection."""

    def __init__(self, port, path, cookie, width):
        self.port, self.path, self.cookie, self.width = port, path, cookie, width

    def run(self, total):
        left = [total]
        lock = threading.Lock()
        failures = []

        def worker():
            while True:
                with lock:
                    if left[0] == 0:
                        return
                    left[0] -= 1
                status, _ = http1.split_reply(http1.exchange(self.port, "GET", self.path, self.cookie))
                if status != 200:
                    failures.append(status)

        threads = [threading.Thread(target=worker) for _ in range(self.width)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        if failures:
            raise SystemExit(f"{self.path}: {len(failures)} replies were not 200 (first {failures[0]})")


def measure(subject, fixture, gid, row, args, work, floor_bin):
    """CPU ms per request of one subject on a fresh copy of the fixture."""
    fx, path, family, requests, floor = ROWS[row]
    requests = max(20, int(requests * args.scale))
    folder = os.path.join(work, f"run-{subject[0]}")
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(fixture, folder)
    label, binary = subject
    cookie = seed.uid(0, family) if family is not None else None
    if label == "floor":
        # The floor reads the file as this build leaves it (with its indexes).
        procs.Ladlewheel("migrate", args.bin, folder, None, work).start().stop()
        port = procs.pick_port()
        if floor == "static":
            argv = [floor_bin["static"], str(port), os.path.join(REPO, "static", "index.html")]
        else:
            argv = [floor_bin["state"], str(port), os.path.join(folder, "ladlewheel.db"), str(gid), cookie]
        if args.pin_server:
            argv = ["taskset", "-c", args.pin_server] + argv
        proc = procs._popen(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        proc.stdout.readline()  # "listening on PORT"
        pids = [proc.pid]
    else:
        server = procs.Ladlewheel(label, binary, folder, args.pin_server or None, work).start()
        port, proc, pids = server.port, server.proc, server.pids()
    try:
        load = Load(port, path.format(gid=gid), cookie, args.width)
        load.run(max(10, requests // 10))  # warm: the file in the page cache, the threads made once
        cpu0 = procs.cpu_seconds(pids)
        load.run(requests)
        cpu = procs.cpu_seconds(pids) - cpu0
    finally:
        procs.stop(proc)
    return cpu * 1000 / requests


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bin", default=os.path.join(REPO, "build", "ladlewheel"))
    ap.add_argument("--base", default=os.environ.get("BASE_BIN", ""), help="an earlier build's server")
    ap.add_argument("--floor-dir", default=os.path.join(REPO, "build"), help="where floor_static/floor_state are")
    ap.add_argument("--rows", default=os.environ.get("SCALE_ROWS", DEFAULT_ROWS))
    ap.add_argument("--rounds", type=int, default=int(os.environ.get("ROUNDS", "3")))
    ap.add_argument("--scale", type=float, default=float(os.environ.get("SCALE", "1.0")),
                    help="multiplies every row's number of requests")
    ap.add_argument("--width", type=int, default=4, help="requests at a time (1..16)")
    ap.add_argument("--pin-server", default=os.environ.get("PIN_SERVER", ""))
    ap.add_argument("--pin-load", default=os.environ.get("PIN_LOAD", ""))
    args = ap.parse_args()
    rows = args.rows.split()
    for r in rows:
        if r not in ROWS:
            raise SystemExit(f"unknown row {r!r}; rows: {DEFAULT_ROWS}")
    if not 1 <= args.rounds <= 15 or not 1 <= args.width <= 16 or not 0 < args.scale <= 10:
        raise SystemExit("--rounds 1..15, --width 1..16, --scale up to 10")
    machine = procs.machine_line()  # before the load is pinned, so it names the whole machine
    if args.pin_load:
        os.sched_setaffinity(0, {int(c) for part in args.pin_load.split(",")
                                 for c in (range(int(part.split("-")[0]), int(part.split("-")[-1]) + 1))})
    procs.install_signal_exit()
    floor_bin = {k: os.path.join(args.floor_dir, "floor_" + k) for k in ("static", "state")}
    subjects = [("ladlewheel", args.bin)]
    if args.base:
        subjects.append(("before", args.base))
    work = tempfile.mkdtemp(prefix="lw-scale-")
    try:
        print(machine)
        print(f"rows {' '.join(rows)}; {args.rounds} rounds; {args.width} requests at a time; "
              f"server CPUs {args.pin_server or 'any'}, load CPUs {args.pin_load or 'any'}")
        # Fixtures made by the earlier build when there is one, so its file
        # has the older layout and this build's migration runs on it.
        maker = args.base or args.bin
        fixtures = {}
        for r in rows:
            fx = ROWS[r][0]
            if fx not in fixtures:
                t = time.monotonic()
                fixtures[fx] = make_fixture(fx, maker, work)
                size = os.path.getsize(os.path.join(fixtures[fx][0], "ladlewheel.db"))
                print(f"fixture {fx}: {size / 1e6:.1f} MB, made in {time.monotonic() - t:.1f} s", flush=True)
        results = {}
        for rnd in range(args.rounds):
            for r in rows:
                who = list(subjects)
                if ROWS[r][4] and all(os.access(p, os.X_OK) for p in floor_bin.values()):
                    who.append(("floor", None))
                k = rnd % len(who)
                for s in who[k:] + who[:k]:
                    folder, gid = fixtures[ROWS[r][0]]
                    ms = measure(s, folder, gid, r, args, work, floor_bin)
                    results.setdefault((r, s[0]), []).append(ms)
                    print(f"round {rnd + 1} {r:12} {s[0]:10} {ms:.3f} ms/request", flush=True)
        print()
        labels = [s[0] for s in subjects] + ["floor"]
        print("| row | " + " | ".join(f"{l} CPU ms/req (median; all rounds)" for l in labels) +
              " | ladlewheel / before | ladlewheel / floor |")
        print("|---" * (len(labels) + 3) + "|")
        for r in rows:
            cells, med = [], {}
            for l in labels:
                xs = results.get((r, l))
                if xs:
                    med[l] = statistics.median(xs)
                    cells.append(f"{med[l]:.3f}; " + ", ".join(f"{x:.3f}" for x in xs))
                else:
                    cells.append("—")
            ratio = lambda a, b: f"{med[a] / med[b]:.2f}" if a in med and med.get(b) else "—"  # noqa: E731
            print(f"| {r} | " + " | ".join(cells) + f" | {ratio('ladlewheel', 'before')} | "
                  f"{ratio('ladlewheel', 'floor')} |")
    finally:
        procs.stop_all()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
