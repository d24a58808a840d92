#!/usr/bin/env python3
"""Slow clients against a fresh server: connections that send a request one
byte every few seconds, and meanwhile a colleague's normal request, timed.

Three stretches, each `--seconds` long:
  quiet  no slow clients (the normal request's own latency)
  one    --one connections (default 80) from the single address 127.0.0.2
  many   --many connections (default 64) spread over --addresses addresses
         from 127.0.0.10 on
A slow connection that the server closes is opened again at once, as an
attacker would. The normal request (GET /api/me from 127.0.0.200, which
holds nothing else) starts every --every seconds, each on its own
connection, and is given up after --probe-timeout seconds.
  bash bench/run.sh slow            (or: make bench-slow)
  python3 bench/slow_clients.py --bin build/ladlewheel --seconds 20
Every stretch ends by itself; the whole run takes about 3 x (seconds + probe-timeout).
"""
import argparse
import asyncio
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lwbench import figures, http1, procs  # noqa: E402
from lwbench.subject import Subject  # noqa: E402

PROBE_ADDR = "127.0.0.200"


class SlowStats:
    def __init__(self):
        self.opened = 0
        self.open_now = 0
        self.connect_failed = 0
        self.closed_by_server = 0
        self.held = []      # seconds each server-closed connection was held
        self.replies = {}   # status of replies the server sent to slow clients


async def slow_client(port, addr, interval, stop_at, st):
    loop = asyncio.get_running_loop()
    while loop.time() < stop_at:
        try:
            reader, writer = await asyncio.wait_for(
                asyncio.open_connection("127.0.0.1", port, local_addr=(addr, 0)), 5)
        except (OSError, asyncio.TimeoutError):
            st.connect_failed += 1
            await asyncio.sleep(0.5)
            continue
        st.opened += 1
        st.open_now += 1
        opened = loop.time()
        got = b""
        try:
            writer.write(b"GET /api/me HTTP/1.0\r\nX-Slow: ")
            await writer.drain()
            while loop.time() < stop_at:
                try:
                    data = await asyncio.wait_for(reader.read(4096), interval)
                except asyncio.TimeoutError:
                    writer.write(b"a")  # one more byte of the never-ending header
                    await writer.drain()
                    continue
                if not data:
                    break
                got += data
            else:
                continue  # the stretch is over, not the connection
            st.closed_by_server += 1
            st.held.append(loop.time() - opened)
            if got:
                status, _ = http1.split_reply(got if b"\r\n\r\n" in got else got + b"\r\n\r\n")
                st.replies[status] = st.replies.get(status, 0) + 1
        except OSError:
            st.closed_by_server += 1
            st.held.append(loop.time() - opened)
        finally:
            st.open_now -= 1
            writer.close()
        await asyncio.sleep(0.1)


async def stretch(name, port, groups, args, subject):
    """groups: [(address, connections)]."""
    loop = asyncio.get_running_loop()
    st = SlowStats()
    end = loop.time() + args.seconds
    slow = [asyncio.create_task(slow_client(port, addr, args.interval, end, st))
            for addr, n in groups for _ in range(n)]
    await asyncio.sleep(min(2.0, args.seconds / 4))  # let them take their places
    held_at_start = st.open_now
    mark = subject.mark()
    probes = []
    req = http1.request_bytes("GET", "/api/me")
    fewest = held_at_start
    while loop.time() < end - args.every:
        probes.append(asyncio.create_task(http1.timed_call(port, req, PROBE_ADDR, args.probe_timeout)))
        await asyncio.sleep(args.every)
        fewest = min(fewest, st.open_now)
    done = await asyncio.gather(*probes)
    await asyncio.gather(*slow)
    ok = [p.total for p in done if p.status == 200]
    failed = [p for p in done if p.status != 200]
    within = sum(1 for t in ok if t <= 1.0)
    if groups:
        print(f"[{name}] slow connections: {sum(n for _, n in groups)} wanted from {len(groups)} address(es); "
              f"held {held_at_start} after ramp-up, never fewer than {fewest} while measuring; opened {st.opened}, "
              f"closed by the server {st.closed_by_server}"
              + (f" after {figures.ms(figures.percentile(st.held, 50))} (median)" if st.held else "")
              + (f"; replies to them {st.replies}" if st.replies else "")
              + (f"; connects refused or timed out {st.connect_failed}" if st.connect_failed else ""))
    print(f"[{name}] normal request: {len(done)} sent, {len(ok)} answered 200, {within} within 1 s; "
          f"{figures.spread(ok)}"
          + (f"; not answered: {summarise_failures(failed, args.probe_timeout)}" if failed else ""))
    print(f"[{name}] {subject.report(mark, len(done))}", flush=True)


def summarise_failures(failed, timeout):
    kinds = {}
    for p in failed:
        k = p.error or f"status {p.status}"
        if k == "timeout":
            k = f"no reply within {timeout:g} s"
        kinds[k] = kinds.get(k, 0) + 1
    return ", ".join(f"{v} {k}" for k, v in kinds.items())


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--bin", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "ladlewheel"))
    ap.add_argument("--seconds", type=float, default=20.0)
    ap.add_argument("--interval", type=float, default=2.0, help="seconds between two bytes of a slow client")
    ap.add_argument("--one", type=int, default=80)
    ap.add_argument("--many", type=int, default=64)
    ap.add_argument("--addresses", type=int, default=16)
    ap.add_argument("--every", type=float, default=0.25)
    ap.add_argument("--probe-timeout", type=float, default=15.0)
    args = ap.parse_args()
    if not (0 <= args.one <= 512 and 0 <= args.many <= 512 and 1 <= args.addresses <= 100):
        raise SystemExit("--one and --many: 0..512 connections; --addresses: 1..100")
    if not (1 <= args.seconds <= 300 and 0.05 <= args.every and 0.1 <= args.interval <= 60
            and 1 <= args.probe_timeout <= 120):
        raise SystemExit("--seconds 1..300, --every >= 0.05, --interval 0.1..60, --probe-timeout 1..120")
    procs.install_signal_exit()
    with Subject(args.bin) as subject:
        port = subject.port
        print(f"slow clients against {os.path.abspath(args.bin)} on :{port}; {procs.machine_line()}")
        print(f"a slow client sends a byte every {args.interval:g} s; the normal request every "
              f"{args.every:g} s, given up after {args.probe_timeout:g} s", flush=True)
        per = max(1, args.many // args.addresses)
        many = [(f"127.0.0.{10 + i}", per + (1 if i < args.many - per * args.addresses else 0))
                for i in range(min(args.addresses, max(1, args.many)))]
        stretches = [("quiet", []), ("one", [("127.0.0.2", args.one)]), ("many", many)]
        for name, groups in stretches:
            asyncio.run(stretch(name, port, [g for g in groups if g[1] > 0], args, subject))
            time.sleep(0.5)


if __name__ == "__main__":
    main()
