#!/usr/bin/env python3
"""A lunch-rush storm against a fresh server: --clients colleagues (default
200), each from an address of its own, each request on a new connection,
all hammering the draw of their groups at once, with no pause.

Each client is one of five members of a group (the first is its owner) and
plays the page's part in a loop: read the state; then, as the state allows,
draw (the owner may re-draw at any time, the others once the dislikes
reach the threshold), vote once per draw, confirm when likes outnumber
dislikes, or just read again. A confirmed group and kind is done for the
day; the client goes on with the other kind and then its next group.

Reported: the connection wait (time until the kernel took the connection
in; a dropped handshake costs a SYN retry of 1, 3, 7 ... s), the time of
whole requests, replies by status (refusals such as "already voted" are the
game's own 400s; 5xx are server errors), and the kernel's listen counters.
  bash bench/run.sh storm           (or: make bench-storm)
  python3 bench/reconnect_storm.py --bin build/ladlewheel --clients 200 --seconds 15
It ends by itself after --seconds plus at most --timeout.
"""
import argparse
import asyncio
import ctypes
import json
import math
import multiprocessing
import os
import random
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lwbench import figures, http1, procs, seed  # noqa: E402
from lwbench.subject import Subject  # noqa: E402


def client_address(i):
    # 127.1.x.y: one address per client, none of them an administrator's.
    return f"127.1.{i // 250}.{i % 250 + 1}"


def choose(state, rng):
    """The page's next step for this state: (action, body) or None to read
    the state again."""
    spin = state.get("spin")
    if spin is None or spin.get("status") != "open":
        return ("spin", {"kind": state["kind"], "category": ""}) if state.get("can_spin") else None
    if spin.get("mine") == 0:
        return "vote", {"spin_id": spin["id"], "vote": 1 if rng.random() < 0.6 else -1}
    if spin["up"] > spin["down"] and rng.random() < 0.5:
        return "confirm", {"spin_id": spin["id"]}
    if state.get("can_respin") and rng.random() < 0.3:
        return "spin", {"kind": state["kind"], "category": ""}
    return None


async def client(port, i, groups, stop_at, timeout, out, seed_value):
    rng = random.Random(seed_value)
    addr = client_address(i)
    member = i % seed.MEMBERS
    gi, kind = 0, "meal"
    exhausted = False
    while time.time() < stop_at:
        g = groups[min(gi, len(groups) - 1)]
        who = seed.uid(g, member)
        r = await http1.timed_call(port, http1.request_bytes("GET", f"/api/g/{g}/state?kind={kind}", who),
                                   addr, timeout)
        out.append(("state", r.connect, r.total, r.status, r.error, None))
        if r.status != 200:
            if r.error:
                await asyncio.sleep(0.05)  # a refused connect must not spin
            continue
        if exhausted:
            continue
        state = json.loads(r.body.decode("utf-8"))
        if state.get("confirmed"):
            if kind == "meal":
                kind = "dessert"
            else:
                kind, gi = "meal", gi + 1
                if gi >= len(groups):
                    exhausted = True
            continue
        step = choose(state, rng)
        if step is None:
            continue
        action, body = step
        r = await http1.timed_call(port, http1.request_bytes("POST", f"/api/g/{g}/{action}", who, body),
                                   addr, timeout)
        note = None
        if r.status >= 500 or (r.status >= 400 and action == "spin"):
            try:
                note = json.loads(r.body.decode("utf-8")).get("error")
            except (ValueError, AttributeError):
                note = r.body[:80].decode("utf-8", "replace")
        out.append((action, r.connect, r.total, r.status, r.error, note))
    return exhausted


def finish_by(stop_at, timeout):
    """When every client must be done: the last loop may start just before
    the stop and then wait its two requests' full time."""
    return stop_at + 2 * timeout + 5.0


def worker(job):
    """One process's share of the clients, all in one event loop. Returns
    the records, the clients that ran out of groups, and how many clients
    were still busy at finish_by and given up (none in a sound run)."""
    libc = ctypes.CDLL(None)
    libc.prctl(1, signal.SIGKILL)  # end with the parent, whatever ends it
    # The parent's SIGTERM handler must not reach here: a SystemExit raised
    # mid-send would leave a half-written report.
    signal.signal(signal.SIGTERM, signal.SIG_DFL)
    signal.signal(signal.SIGHUP, signal.SIG_DFL)
    port, clients, start_at, stop_at, timeout = job
    out = []

    async def run():
        await asyncio.sleep(max(0.0, start_at - time.time()))
        tasks = [asyncio.ensure_future(client(port, i, groups, stop_at, timeout, out, i)) for i, groups in clients]
        done, late = await asyncio.wait(tasks, timeout=max(0.0, finish_by(stop_at, timeout) - time.time()))
        for t in late:
            t.cancel()
        return sum(1 for t in done if t.result()), len(late)

    exhausted, late = asyncio.run(run())
    return out, exhausted, late


def worker_process(job, conn):
    conn.send(worker(job))
    conn.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--bin", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "ladlewheel"))
    ap.add_argument("--clients", type=int, default=200)
    ap.add_argument("--seconds", type=float, default=15.0)
    ap.add_argument("--timeout", type=float, default=30.0, help="a request is given up after this long")
    ap.add_argument("--workers", type=int, default=min(8, procs.usable_cpus()))
    ap.add_argument("--groups", type=int, default=40, help="groups each client works through, one after another")
    args = ap.parse_args()
    if not (1 <= args.clients <= 1000 and 1 <= args.workers <= 32 and 1 <= args.groups <= 200):
        raise SystemExit("--clients 1..1000, --workers 1..32, --groups 1..200")
    if not (1 <= args.seconds <= 300 and 1 <= args.timeout <= 120):
        raise SystemExit("--seconds 1..300, --timeout 1..120")
    procs.install_signal_exit()
    families = math.ceil(args.clients / seed.MEMBERS)
    t0 = time.monotonic()
    with Subject(args.bin) as subject:
        port = subject.port
        seed.setup(port)
        template, _ = seed.api_group(port, 0)
        first, _ = seed.clone_groups(subject.server.db_path, template, families * args.groups)
        plan = [(i, [first + (i // seed.MEMBERS) + k * families for k in range(args.groups)])
                for i in range(args.clients)]
        workers = min(args.workers, args.clients)
        print(f"storm against {os.path.abspath(args.bin)} on :{port}; {procs.machine_line()}")
        print(f"{args.clients} clients in {workers} processes, {families} groups at a time of five members, "
              f"{args.seconds:g} s, requests given up after {args.timeout:g} s; "
              f"server started and seeded in {time.monotonic() - t0:.1f} s", flush=True)
        start_at = time.time() + 1.0
        stop_at = start_at + args.seconds
        jobs = [(port, plan[w::workers], start_at, stop_at, args.timeout) for w in range(workers)]
        # Plain processes with a pipe each, not a pool: a pool whose process
        # dies (killed, out of memory) waits for its result for ever, and
        # its own shutdown can wait on a lock a dead process held. Each
        # result is waited for until every client must be done, plus the
        # time to hand the records back; a process still there is killed.
        ctx = multiprocessing.get_context("fork")
        kids = []
        try:
            for job in jobs:
                parent, child = ctx.Pipe(duplex=False)
                p = ctx.Process(target=worker_process, args=(job, child))
                p.start()
                child.close()
                kids.append((parent, p))
            time.sleep(max(0.0, start_at - time.time() - 0.3))
            mark = subject.mark()
            results = []
            for parent, p in kids:
                left = finish_by(stop_at, args.timeout) + 30.0 - time.time()
                try:
                    ready = parent.poll(max(1.0, left))
                    results.append(parent.recv() if ready else None)
                except (EOFError, OSError):
                    results.append(None)  # it ended without a report
        finally:
            for _, p in kids:
                p.join(5)
                if p.is_alive():
                    p.kill()
                    p.join(5)
        if None in results:
            raise SystemExit(f"storm: {results.count(None)} of {len(kids)} load processes gave no report "
                             f"within 30 s of the clients' last moment ({args.seconds:g} s + twice "
                             f"{args.timeout:g} s): ended or hung")
        records = [r for out, _, _ in results for r in out]
        exhausted = sum(n for _, n, _ in results)
        late = sum(n for _, _, n in results)
        report(records, exhausted, args, subject.report(mark, len(records)))
        if late:
            raise SystemExit(f"storm: {late} clients were still waiting for a reply "
                             f"{finish_by(0, args.timeout):g} s after the stop, past every request's bound")


def report(records, exhausted, args, server_line):
    # A request given up counts with the time it was given: at least that long.
    gave_up = sum(1 for r in records if r[4] == "timeout")
    connects = [r[1] if r[1] is not None else args.timeout for r in records
                if r[1] is not None or r[4] == "timeout"]
    totals = [r[2] if r[2] is not None else args.timeout for r in records
              if r[2] is not None or r[4] == "timeout"]
    print(f"requests: {len(records)} in {args.seconds:g} s ({len(records) / args.seconds:.0f}/s)")
    print(f"connection wait: {figures.spread(connects)}; over 1 s: {sum(c > 1 for c in connects)}, "
          f"over 2 s: {sum(c > 2 for c in connects)}")
    print(f"whole request: {figures.spread(totals)}"
          + (f" ({gave_up} given up after {args.timeout:g} s, counted as that)" if gave_up else ""))
    for action in ("state", "spin", "vote", "confirm"):
        rs = [r for r in records if r[0] == action]
        if not rs:
            continue
        by = {}
        for r in rs:
            k = r[4] or str(r[3])
            by[k] = by.get(k, 0) + 1
        t = [r[2] for r in rs if r[2] is not None]
        print(f"  {action:<8} {len(rs):>6}  replies {dict(sorted(by.items()))}  p99 {figures.ms(figures.percentile(t, 99))}")
    notes = {}
    for r in records:
        if r[5]:
            notes[(r[0], r[3], r[5])] = notes.get((r[0], r[3], r[5]), 0) + 1
    for (action, status, text), n in sorted(notes.items(), key=lambda x: -x[1])[:6]:
        print(f"  {n} x {action} {status}: {text}")
    if exhausted:
        print(f"{exhausted} clients ran out of groups and only read the state afterwards")
    print(server_line)


if __name__ == "__main__":
    main()
