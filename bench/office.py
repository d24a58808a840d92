#!/usr/bin/env python3
"""The office instrument: N phones that keep the group screen open, each
polling its group's state once a second from an address of its own
(127.10.x.y, so the server sees N different visitors on the LAN), and one
owner drawing again every 10 s. Groups of five, each with the office list
and a month of history. For every N it prints the p50 and p99 of the polls
and of the draws, the failures (refused, cut or timed-out requests, non-200
replies), the server's cores (its CPU time over the wall time) and its CPU
per poll.
  bash bench/run.sh office                  (or: make bench-office)
  python3 bench/office.py --phones "200 1000 3000" --seconds 20 --pin-server 0-5 --pin-load 6-9
Every stretch ends by itself after --seconds (plus the seeding and at most
--timeout for the last replies); the load comes from at most --workers
processes, each an event loop for its share of the phones.
"""
import argparse
import asyncio
import multiprocessing
import os
import random
import resource
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lwbench import figures, http1, procs, seed  # noqa: E402
from lwbench.subject import Subject  # noqa: E402

OWNER_ADDR = "127.9.0.1"
WARMUP = 2.0  # seconds of every stretch left out of the figures, while the phones fall into step


def phone_addr(i):
    return f"127.10.{i // 250}.{i % 250 + 1}"


async def one_request(port, addr, data, timeout):
    """(status, seconds) of one request on a new connection; status 0 when
    it failed (refused, cut short, timed out)."""
    t0 = time.perf_counter()
    try:
        reader, writer = await asyncio.wait_for(
            asyncio.open_connection("127.0.0.1", port, local_addr=(addr, 0)), timeout)
    except (OSError, asyncio.TimeoutError):
        return 0, time.perf_counter() - t0
    try:
        writer.write(data)
        raw = await asyncio.wait_for(reader.read(), timeout - (time.perf_counter() - t0))
        status, _ = http1.split_reply(raw)
    except (OSError, asyncio.TimeoutError, ValueError):
        status = 0
    finally:
        writer.close()
    return status, time.perf_counter() - t0


async def phone(port, addr, data, start, stop, timeout, out):
    """Polls once a second from `start` on; a poll that overruns its second
    is followed by the next one at once, none is skipped."""
    loop = asyncio.get_running_loop()
    due = start
    while due < stop:
        await asyncio.sleep(max(0.0, due - loop.time()))
        began = loop.time()
        status, took = await one_request(port, addr, data, timeout)
        if began >= start + WARMUP:
            out.append((status, took))
        due += 1.0


async def owner(port, groups, start, stop, timeout, out):
    loop = asyncio.get_running_loop()
    due, k = start + 1.0, 0
    while due < stop:
        await asyncio.sleep(max(0.0, due - loop.time()))
        gid = groups[k % len(groups)]
        data = http1.request_bytes("POST", f"/api/g/{gid}/spin", seed.uid(gid, 0), {"kind": "meal", "category": ""})
        status, took = await one_request(port, OWNER_ADDR, data, timeout)
        out.append((status, took))
        due += 10.0
        k += 1


def worker(port, phones, groups, with_owner, start_wall, seconds, timeout, conn):
    """One load process: its phones (index, group id, member) and maybe the owner."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))

    async def run():
        loop = asyncio.get_running_loop()
        start = loop.time() + max(0.0, start_wall - time.time())
        stop = start + seconds
        polls, spins = [], []
        rnd = random.Random(len(phones))
        tasks = [asyncio.create_task(phone(
            port, phone_addr(i),
            http1.request_bytes("GET", f"/api/g/{gid}/state?kind=meal", seed.uid(gid, member)),
            start + rnd.random(), stop, timeout, polls)) for i, gid, member in phones]
        if with_owner:
            tasks.append(asyncio.create_task(owner(port, groups, start, stop, timeout, spins)))
        await asyncio.gather(*tasks)
        return polls, spins

    polls, spins = asyncio.run(run())
    conn.send((polls, spins, resource.getrusage(resource.RUSAGE_SELF)))
    conn.close()


def summary(samples):
    ok = [t * 1000 for s, t in samples if s == 200]
    return len(samples), len(samples) - len(ok), figures.percentile(ok, 50), figures.percentile(ok, 99)


def failure_kinds(samples):
    """Failed requests by status, 0 for no reply (refused, cut, timed out)."""
    kinds = {}
    for s, _ in samples:
        if s != 200:
            kinds[s] = kinds.get(s, 0) + 1
    return ", ".join(f"{n} {'without reply' if s == 0 else f'status {s}'}" for s, n in sorted(kinds.items()))


def stretch(args, n):
    with Subject(args.bin, args.pin_server) as subj:
        port = subj.port
        seed.setup(port)
        gid, _ = seed.api_group(port)
        seed.add_history(subj.server.db_path, gid)
        first, last = seed.clone_groups(subj.server.db_path, gid, (n + 4) // 5)
        # Every group with the same month of history (the visits only: no
        # group has a draw today until the owner makes one).
        db = seed.connect(subj.server.db_path)
        try:
            db.execute("INSERT INTO visits (group_id, kind, name, d, spin_id) SELECT g.id, v.kind, v.name, v.d,"
                       " v.spin_id FROM visits v, groups g WHERE v.group_id = ? AND g.id BETWEEN ? AND ?",
                       (gid, first, last))
        finally:
            db.close()
        groups = list(range(first, last + 1))
        phones = [(i, groups[i // 5], i % 5) for i in range(n)]
        workers = min(args.workers, max(1, n // 100))
        start_wall = time.time() + 1.0 + 0.2 * workers  # every process ready before the first poll
        pipes, kids = [], []
        mark = subj.mark()
        t0 = time.monotonic()
        for w in range(workers):
            parent, child = multiprocessing.Pipe(duplex=False)
            p = multiprocessing.Process(target=worker, args=(
                port, phones[w::workers], groups, w == 0, start_wall, args.seconds, args.timeout, child))
            p.start()
            if args.pin_load:
                subprocess.run(["taskset", "-a", "-p", "-c", args.pin_load, str(p.pid)],
                               stdout=subprocess.DEVNULL, check=False)
            pipes.append(parent)
            kids.append(p)
        polls, spins, load_cpu = [], [], 0.0
        for parent, p in zip(pipes, kids):
            if parent.poll(args.seconds + args.timeout + 30):
                got_polls, got_spins, usage = parent.recv()
                polls += got_polls
                spins += got_spins
                load_cpu += usage.ru_utime + usage.ru_stime
            p.join(5)
            if p.is_alive():
                p.kill()
        wall = time.monotonic() - t0
        net0, cpu0 = mark
        cpu = procs.cpu_seconds(subj.server.pids()) - cpu0
        net = procs.counter_delta(net0, procs.net_counters())
        # The server's CPU over the whole stretch, set against the answered
        # requests of the measured part scaled to the whole: both run at the
        # same pace.
        measured = args.seconds - WARMUP
        answered = sum(1 for st, _ in polls + spins if st == 200)
        requests_whole = answered * args.seconds / measured if measured > 0 else 0
        return {
            "n": n, "polls": summary(polls), "spins": summary(spins),
            "cores": cpu / wall if wall else None,
            "cpu_ms": cpu * 1000 / requests_whole if requests_whole else None,
            "load_cores": load_cpu / wall if wall else None,
            "drops": net["ListenOverflows"], "workers": workers, "failures": failure_kinds(polls + spins),
        }


def fmt(v, pattern):
    return "—" if v is None else format(v, pattern)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bin", default=os.environ.get("BIN") or os.path.join(
        os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "build", "ladlewheel"))
    ap.add_argument("--phones", default=os.environ.get("PHONES", "200 1000 3000"))
    ap.add_argument("--seconds", type=float, default=float(os.environ.get("SECONDS_EACH", "20")))
    ap.add_argument("--workers", type=int, default=int(os.environ.get("LOAD_WORKERS", "4")))
    ap.add_argument("--timeout", type=float, default=10.0)
    ap.add_argument("--pin-server", default=os.environ.get("PIN_SERVER", ""))
    ap.add_argument("--pin-load", default=os.environ.get("PIN_LOAD", ""))
    args = ap.parse_args()
    counts = [int(x) for x in args.phones.split()]
    if not counts or any(not 1 <= c <= 10000 for c in counts):
        raise SystemExit("--phones: counts from 1 to 10000")
    if not 3 <= args.seconds <= 120:
        raise SystemExit("--seconds: 3 to 120")
    if not 1 <= args.workers <= 8:
        raise SystemExit("--workers: 1 to 8")
    if not 1 <= args.timeout <= 30:
        raise SystemExit("--timeout: 1 to 30")
    procs.install_signal_exit()
    print(f"office instrument, {time.strftime('%Y-%m-%d %H:%M %Z')}, server {args.bin}")
    print(f"machine: {procs.machine_line()}")
    print("pinning: " + (f"server on CPUs {args.pin_server or 'any'}, load on CPUs {args.pin_load or 'any'}"
                         if args.pin_server or args.pin_load else "none"))
    print(f"each N for {args.seconds:g} s (the first {WARMUP:g} s left out), polls once a second per phone, "
          f"a draw every 10 s", flush=True)
    rows = []
    try:
        for n in counts:
            r = stretch(args, n)
            rows.append(r)
            p, s = r["polls"], r["spins"]
            print(f"  N={n}: {p[0]} polls, p50 {fmt(p[2], '.1f')} / p99 {fmt(p[3], '.1f')} ms, {p[1]} failed; "
                  f"{s[0]} draws, p50 {fmt(s[2], '.1f')} / p99 {fmt(s[3], '.1f')} ms, {s[1]} failed; "
                  f"server {fmt(r['cores'], '.2f')} cores, {fmt(r['cpu_ms'], '.3f')} ms CPU per answered request"
                  + (f"; failures: {r['failures']}" if r["failures"] else ""), flush=True)
    finally:
        procs.stop_all()
    print()
    print("| phones | polls | poll p50 / p99 ms | draws | draw p50 / p99 ms | failures | server cores "
          "| server CPU ms per answered request | load cores | listen drops |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for r in rows:
        p, s = r["polls"], r["spins"]
        print(f"| {r['n']} | {p[0]} | {fmt(p[2], '.1f')} / {fmt(p[3], '.1f')} | {s[0]} "
              f"| {fmt(s[2], '.1f')} / {fmt(s[3], '.1f')} | {p[1] + s[1]} | {fmt(r['cores'], '.2f')} "
              f"| {fmt(r['cpu_ms'], '.3f')} | {fmt(r['load_cores'], '.2f')} ({r['workers']} processes) "
              f"| {r['drops']} |")


if __name__ == "__main__":
    main()
