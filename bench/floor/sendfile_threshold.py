#!/usr/bin/env python3
"""From which file size sendfile costs less CPU than reading the file and
sending it with the head: floor_static in both ways on files of several
sizes, in alternating rounds, CPU per request (the server's utime+stime
over a fixed number of requests).

  bash bench/run.sh threshold [--rounds 5] [--sizes "2 8 16 32 64 128 512"] [--pin-server 3] [--pin-load 4-6]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from lwbench import procs  # noqa: E402
import scale  # noqa: E402


def cpu_per_request(binary, path, mode, requests, pin, width):
    port = procs.pick_port()
    argv = [binary, str(port), path] + (["read"] if mode == "read" else [])
    if pin:
        argv = ["taskset", "-c", pin] + argv
    proc = procs._popen(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    try:
        proc.stdout.readline()
        load = scale.Load(port, "/", None, width)
        load.run(requests // 10)
        cpu0 = procs.cpu_seconds([proc.pid])
        load.run(requests)
        return (procs.cpu_seconds([proc.pid]) - cpu0) * 1000 / requests
    finally:
        procs.stop(proc)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary", default=os.path.join(scale.REPO, "build", "floor_static"))
    ap.add_argument("--sizes", default="2 8 16 32 64 128 512", help="file sizes in KB")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--requests", type=int, default=3000)
    ap.add_argument("--width", type=int, default=4)
    ap.add_argument("--pin-server", default=os.environ.get("PIN_SERVER", ""))
    args = ap.parse_args()
    if not 1 <= args.rounds <= 15 or not 100 <= args.requests <= 100000 or not 1 <= args.width <= 16:
        raise SystemExit("--rounds 1..15, --requests 100..100000, --width 1..16")
    procs.install_signal_exit()
    work = tempfile.mkdtemp(prefix="lw-threshold-")
    results = {}
    try:
        print(procs.machine_line())
        for rnd in range(args.rounds):
            for kb in [int(x) for x in args.sizes.split()]:
                path = os.path.join(work, f"f{kb}")
                if not os.path.exists(path):
                    with open(path, "wb") as f:
                        f.write(os.urandom(kb * 1024))
                modes = ["sendfile", "read"] if rnd % 2 == 0 else ["read", "sendfile"]
                for mode in modes:
                    ms = cpu_per_request(args.binary, path, mode, args.requests, args.pin_server, args.width)
                    results.setdefault((kb, mode), []).append(ms)
                    print(f"round {rnd + 1} {kb:4} KB {mode:8} {ms:.4f} ms/request", flush=True)
        print("\n| file | sendfile CPU ms/req | read + writev CPU ms/req | sendfile / read |")
        print("|---|---|---|---|")
        for kb in [int(x) for x in args.sizes.split()]:
            s, r = statistics.median(results[(kb, "sendfile")]), statistics.median(results[(kb, "read")])
            # A run this short can read no CPU tick for a subject: its ratio
            # is then a dash, never a division by zero.
            print(f"| {kb} KB | {s:.4f} | {r:.4f} | {f'{s / r:.2f}' if r else '—'} |")
    finally:
        procs.stop_all()


if __name__ == "__main__":
    main()
