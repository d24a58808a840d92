#!/usr/bin/env python3
"""The loopback benchmark: this server (and, with BASE, an earlier commit's)
beside nginx, in rounds, with medians.

Settings come from the environment (make bench passes them on):
  DURATION=4        seconds of each wrk run
  ROUNDS=3          rounds; every row runs once per round on every server
  CONNECTIONS="1 8 32 128"
  ROWS="page me state mix"
  WRK_THREADS=n     most wrk threads for page/me/state (default half the CPUs, 2..8;
                    the mix uses one per connection)
  BIN=build/ladlewheel
  BASE=<commit>     also measure that commit's server, built in build-bench-base/
  PIN_SERVER=<cpus> PIN_WRK=<cpus>   taskset lists; unset: nothing is pinned
  MIX_GROUPS=1500   groups the mix draws on
  OUT=bench/out     where the raw wrk reports and the tables go
  LW_TEST_PORTS=LO-HI
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
import shutil

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lwbench import base_build, http1, procs, seed, wrk  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MIX_SCRIPT = os.path.join(REPO, "bench", "mix.lua")

ROW_TITLES = {
    "page": "GET /",
    "me": "GET /api/me",
    "state": "GET /api/g/<id>/state",
    "mix": "spin+vote mix",
}


def env_int(name, default, lo, hi):
    raw = os.environ.get(name, "")
    try:
        v = int(raw) if raw else default
    except ValueError:
        raise SystemExit(f"{name} must be a whole number, not {raw!r}")
    if not lo <= v <= hi:
        raise SystemExit(f"{name} must lie in {lo}..{hi}, not {v}")
    return v


class Config:
    def __init__(self):
        self.duration = env_int("DURATION", 4, 1, 60)
        self.rounds = env_int("ROUNDS", 3, 1, 9)
        self.connections = [int(x) for x in os.environ.get("CONNECTIONS", "1 8 32 128").split()]
        if not self.connections or any(not 1 <= c <= 256 for c in self.connections):
            raise SystemExit("CONNECTIONS: numbers from 1 to 256")
        self.rows = os.environ.get("ROWS", "page me state mix").split()
        for r in self.rows:
            if r not in ROW_TITLES:
                raise SystemExit(f"ROWS: {r!r} is none of {' '.join(ROW_TITLES)}")
        self.wrk_threads = env_int("WRK_THREADS", min(8, max(2, procs.usable_cpus() // 2)), 1, 64)
        self.binary = os.environ.get("BIN") or os.path.join(REPO, "build", "ladlewheel")
        self.base = os.environ.get("BASE", "")
        self.pin_server = os.environ.get("PIN_SERVER", "")
        self.pin_wrk = os.environ.get("PIN_WRK", "")
        self.mix_groups = env_int("MIX_GROUPS", 1500, 10, 20000)
        self.out = os.environ.get("OUT") or os.path.join(REPO, "bench", "out")
        self.jobs = env_int("JOBS", 6, 1, 64)


def median(xs):
    xs = [x for x in xs if x is not None]
    return statistics.median(xs) if xs else None


class Target:
    """A server under test and how to reach each row on it."""

    def __init__(self, server, label, seeded=None):
        self.server = server
        self.label = label
        self.seeded = seeded  # None for nginx

    def serves(self, row):
        return row == "page" or self.seeded is not None

    def url(self, row):
        base = f"http://127.0.0.1:{self.server.port}"
        if row == "page":
            return base + "/"
        if row == "me":
            return base + "/api/me"
        if row == "state":
            return base + f"/api/g/{self.seeded['state_group']}/state?kind=meal"
        return base + "/"


def run_one(cfg, target, row, conns):
    """One wrk run of one row on one server, with the /proc and kernel
    counters around it."""
    headers = ["Connection: close"]
    script, script_args = None, ()
    threads = min(conns, cfg.wrk_threads)
    if target.seeded is not None:
        # A returning member of the seeded group: no new visitor cookie.
        headers.append("Cookie: lw_uid=" + seed.uid(0, 1))
    if row == "mix":
        s = target.seeded
        seed.clear_draws(target.server.db_path, s["mix_first"], s["mix_last"])
        script, threads = MIX_SCRIPT, conns
        script_args = (s["mix_first"], s["mix_last"], conns, 3)
    pid = target.server.proc.pid
    rss_reset = procs.reset_peak_rss(pid) if target.seeded is not None else False
    pids = target.server.pids()
    net0, cpu0 = procs.net_counters(), procs.cpu_seconds(pids)
    figures, text = wrk.run(target.url(row), conns, threads, cfg.duration, headers,
                            script, script_args, cfg.pin_wrk or None)
    cpu1 = procs.cpu_seconds(pids)
    net1 = settled_counters()
    figures["cpu_ms"] = (cpu1 - cpu0) * 1000.0 / figures["requests"] if figures["requests"] else None
    figures["net"] = procs.counter_delta(net0, net1)
    figures["rss_kb"] = procs.peak_rss_kb(pid) if target.seeded is not None else None
    figures["rss_reset"] = rss_reset
    return figures, text


def settled_counters(step=0.25, most=3.0):
    """The kernel counters once they stop moving: handshakes still in the
    kernel's hands when wrk ends are counted a moment later, and belong to
    this run, not to the next."""
    last = procs.net_counters()
    waited = 0.0
    while waited < most:
        time.sleep(step)
        waited += step
        now = procs.net_counters()
        if now == last:
            return now
        last = now
    return last


def summarise(runs):
    """Medians of the rates and latencies, sums of errors and drops, the
    highest peak memory."""
    s = {k: median([r[k] for r in runs]) for k in ("rps", "p50", "p99", "cpu_ms")}
    for k in ("connect", "read", "write", "timeout", "non2xx", "requests"):
        s[k] = sum(r[k] for r in runs)
    s["net"] = {k: sum(r["net"][k] for r in runs) for k in procs.NET_COUNTERS}
    rss = [r["rss_kb"] for r in runs if r["rss_kb"] is not None]
    s["rss_kb"] = max(rss) if rss else None
    s["rps_all"] = [r["rps"] for r in runs]
    s["mix"] = [r["mix"] for r in runs if r["mix"]]
    return s


def fmt(v, pattern, none="—"):
    return none if v is None else format(v, pattern)


def table(cfg, results, targets, nginx):
    """The figures as a Markdown table (also readable as plain text)."""
    head = ("| request | conns | server | req/s (median) | p50 ms | p99 ms | errors c/r/w/t | non-2xx "
            "| CPU ms/req | req/s ÷ nginx / | CPU ÷ nginx / | ListenOverflows/Drops/SynRetrans | peak RSS MB |")
    lines = [head, "|" + "---|" * 13]
    for row in cfg.rows:
        for conns in cfg.connections:
            ref = results.get((nginx.label, "page", conns))
            for t in targets:
                s = results.get((t.label, row, conns))
                if s is None:
                    continue
                rate_ratio = s["rps"] / ref["rps"] if ref and ref["rps"] and s["rps"] else None
                cpu_ratio = s["cpu_ms"] / ref["cpu_ms"] if ref and ref["cpu_ms"] and s["cpu_ms"] else None
                net = s["net"]
                lines.append(
                    f"| {ROW_TITLES[row]} | {conns} | {t.label} | {s['rps']:.0f} | {fmt(s['p50'], '.2f')} "
                    f"| {fmt(s['p99'], '.2f')} | {s['connect']}/{s['read']}/{s['write']}/{s['timeout']} "
                    f"| {s['non2xx']} | {fmt(s['cpu_ms'], '.3f')} "
                    f"| {fmt(rate_ratio, '.2f')} | {fmt(cpu_ratio, '.2f')} "
                    f"| {net['ListenOverflows']}/{net['ListenDrops']}/{net['TCPSynRetrans']} "
                    f"| {fmt(s['rss_kb'] / 1024 if s['rss_kb'] else None, '.1f')} |")
    return "\n".join(lines)


def compact_table(cfg, results, lw_targets, nginx):
    """One line per request and connection count, every server side by side
    (the form README shows)."""
    sides = lw_targets + [nginx]
    head = "| request | conns | " + " | ".join(
        f"{t.label} req/s | p50 / p99 ms | CPU ms/req" for t in sides) + " | listen drops |"
    lines = [head, "|" + "---|" * (2 + 3 * len(sides) + 1)]
    for row in cfg.rows:
        for conns in cfg.connections:
            cells, drops = [], []
            for t in sides:
                s = results.get((t.label, row if t.seeded is not None else "page", conns))
                if s is None or (t.seeded is None and row != "page"):
                    cells.append("— | — | —")
                    continue
                bad = ", ".join(f"{s[k]} {name}" for k, name in (
                    ("timeout", "timeouts"), ("connect", "connect errors"), ("read", "read errors"),
                    ("write", "write errors"), ("non2xx", "non-2xx")) if s[k])
                cells.append(f"{s['rps']:.0f}{f' ({bad})' if bad else ''} | {fmt(s['p50'], '.1f')} / "
                             f"{fmt(s['p99'], '.1f')} | {fmt(s['cpu_ms'], '.3f')}")
                drops.append(str(s["net"]["ListenOverflows"]))
            lines.append(f"| {ROW_TITLES[row]} | {conns} | " + " | ".join(cells) + f" | {' / '.join(drops)} |")
    return "\n".join(lines)


# What the server should reach at the lunch rush, against nginx's page rate
# at the same connection count: (row, connections, least rate share, most p99 ms).
TARGETS = [
    ("page", 32, 0.9, 5.0),
    ("me", 32, 0.5, 5.0),
    ("state", 32, 0.4, 10.0),
    ("mix", 32, None, 200.0),
    ("page", 128, None, 20.0),
    ("me", 128, None, 20.0),
]
MAX_RSS_MB = 30


def targets_report(results, t, nginx):
    """Each target met or missed, for one server; rows not run are left out."""
    out = []
    for row, conns, share, p99 in TARGETS:
        s = results.get((t.label, row, conns))
        ref = results.get((nginx.label, "page", conns))
        if s is None:
            continue
        got, ok = [], True
        if share is not None and ref and ref["rps"]:
            r = s["rps"] / ref["rps"]
            ok &= r >= share
            got.append(f"{r:.2f} x nginx / (>= {share})")
        if s["p99"] is not None:
            ok &= s["p99"] < p99
            got.append(f"p99 {s['p99']:.1f} ms (< {p99:g})")
        errors = s["connect"] + s["read"] + s["write"] + s["timeout"]
        if conns >= 128:
            ok &= errors == 0
            got.append(f"{errors} errors/timeouts (none)")
        out.append(f"  {'met   ' if ok else 'MISSED'} {ROW_TITLES[row]} at {conns}: " + ", ".join(got))
    drops = [s["net"]["ListenOverflows"] for (label, _, c), s in results.items() if label == t.label and c == 32]
    if drops:
        out.append(f"  {'met   ' if sum(drops) == 0 else 'MISSED'} listen drops at 32 connections: "
                   f"{sum(drops)} (none)")
    rss = [s["rss_kb"] for (label, _, _), s in results.items() if label == t.label and s["rss_kb"]]
    if rss:
        out.append(f"  {'met   ' if max(rss) < MAX_RSS_MB * 1024 else 'MISSED'} peak resident memory: "
                   f"{max(rss) / 1024:.1f} MB (< {MAX_RSS_MB})")
    return out


def main():
    procs.install_signal_exit()
    cfg = Config()
    for tool in ("wrk",):
        if not shutil.which(tool):
            raise SystemExit(f"{tool} is missing: run scripts/install-deps")
    if (cfg.pin_server or cfg.pin_wrk) and not shutil.which("taskset"):
        raise SystemExit("taskset is missing (util-linux)")
    if not os.access(cfg.binary, os.X_OK):
        raise SystemExit(f"{cfg.binary} is missing: run make build")
    os.makedirs(cfg.out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="lw-bench-")
    stamp = time.strftime("%Y%m%d-%H%M%S")
    raw_log = open(os.path.join(cfg.out, f"wrk-{stamp}.log"), "w")
    try:
        lw_targets = []
        binaries = [("ladlewheel", cfg.binary)]
        base_commit = None
        if cfg.base:
            if os.access(cfg.base, os.X_OK) and os.path.isfile(cfg.base):
                binaries.append(("before", cfg.base))
            else:
                binary, base_commit = base_build.build(REPO, cfg.base, cfg.jobs)
                binaries.append((f"before {base_commit[:7]}", binary))
        for label, binary in binaries:
            srv = procs.Ladlewheel(label.split()[0], binary, os.path.join(work, label.split()[0]),
                                   cfg.pin_server or None, work)
            srv.start()
            seeded = seed.seed_bench(srv.port, srv.db_path, cfg.mix_groups)
            lw_targets.append(Target(srv, label, seeded))
        ng = procs.Nginx(os.path.join(REPO, "static"), work, cfg.pin_server or None).start()
        nginx = Target(ng, "nginx")
        targets = lw_targets + [nginx]

        check_page(targets)
        plan = [(row, c, t) for row in cfg.rows for c in cfg.connections for t in targets if t.serves(row)]
        head = git_head()
        print(f"ladlewheel benchmark, {time.strftime('%Y-%m-%d %H:%M %Z')}, tree {head}")
        print(f"machine: {procs.machine_line()}")
        print(f"kernel: {procs.kernel_line()}")
        print(f"servers: " + ", ".join(f"{t.label} :{t.server.port}" for t in targets)
              + f"; page {os.path.getsize(os.path.join(REPO, 'static', 'index.html'))} bytes")
        print("pinning: " + (f"servers on CPUs {cfg.pin_server or 'any'}, wrk on CPUs {cfg.pin_wrk or 'any'}"
                             if cfg.pin_server or cfg.pin_wrk else
                             "none (servers and wrk share every CPU with each other and the machine)"))
        print(f"every request on a new connection (Connection: close): this server speaks HTTP/1.0 and\n"
              f"closes after each reply, and nginx is loaded the same way, so neither side has keep-alive.")
        print(f"{cfg.rounds} rounds x {len(plan)} runs of {cfg.duration}s, servers alternating within each row; "
              f"about {cfg.rounds * len(plan) * (cfg.duration + 0.8) / 60:.1f} min", flush=True)

        for t in targets:  # a short warm-up, thrown away
            wrk.run(t.url("page"), 8, 2, 1, ["Connection: close"])

        per_run = {}
        for rnd in range(cfg.rounds):
            for row in cfg.rows:
                for conns in cfg.connections:
                    order = [t for t in targets if t.serves(row)]
                    k = rnd % len(order)
                    for t in order[k:] + order[:k]:  # who goes first changes with the round
                        figures, text = run_one(cfg, t, row, conns)
                        per_run.setdefault((t.label, row, conns), []).append(figures)
                        raw_log.write(f"=== round {rnd + 1} {t.label} {row} c={conns}\n{text}\n")
                        raw_log.flush()
                        print(f"  round {rnd + 1}  {ROW_TITLES[row]:<22} c={conns:<4} {t.label:<18} "
                              f"{figures['rps']:>9.0f} req/s  p99 {fmt(figures['p99'], '.2f'):>8} ms  "
                              f"cpu {fmt(figures['cpu_ms'], '.3f')} ms/req"
                              + (f"  [{figures['mix']}]" if figures["mix"] else ""), flush=True)

        results = {key: summarise(runs) for key, runs in per_run.items()}
        text = table(cfg, results, targets, nginx)
        compact = compact_table(cfg, results, lw_targets, nginx)
        notes = [
            f"machine: {procs.machine_line()}",
            f"{cfg.rounds} rounds of {cfg.duration} s per row and server; medians of req/s, p50, p99 and CPU;"
            " errors, non-2xx and kernel counters summed over the rounds; peak RSS the highest VmHWM.",
            "CPU ms/req: the server's utime+stime from /proc (nginx: master and workers) over the requests"
            " completed; on a shared machine this is the figure to compare, as wrk and other work share the CPUs.",
            "ListenOverflows/ListenDrops/TCPSynRetrans: deltas of the kernel's TcpExt counters (as nstat shows"
            " them) around each run; " + ("the benchmark has a network namespace of its own, so they are its own, but"
                                          " shared by the servers in it: a 1-connection run right after another"
                                          " server's 128-connection run can show a few of that one's drops."
                                          if os.environ.get("LW_BENCH_NETNS") else
                                          "they count the whole machine, other programs' connections too."),
            "wrk's latency starts when a request is written: time spent waiting for a connection"
            " (SYN retries) shows in the kernel counters and in bench/reconnect_storm.py, not here.",
        ]
        mixes = [(k, s["mix"]) for k, s in results.items() if s["mix"]]
        print()
        print(text)
        print()
        for n in notes:
            print(n)
        for (label, _, conns), m in sorted(mixes, key=lambda x: (x[0][0], x[0][2])):
            print(f"mix c={conns} {label}: " + " | ".join(m))
        for t in lw_targets:
            peaks = [r["rss_kb"] for (label, _, _), runs in per_run.items() if label == t.label
                     for r in runs if r["rss_kb"] is not None]
            print(f"{t.label}: peak resident memory (VmHWM) {fmt(max(peaks) / 1024 if peaks else None, '.1f')} MB"
                  + ("" if all(r["rss_reset"] for runs in per_run.values() for r in runs if r["rss_kb"])
                     else " (the peak could not be reset between runs: it is the peak since start)"))
        verdicts = []
        for t in lw_targets:
            lines = targets_report(results, t, nginx)
            if lines:
                verdicts.append(f"targets for {t.label}" + (
                    " (fewer than 8 CPUs: wrk shares them, so rates say little; compare CPU ms/req)"
                    if procs.usable_cpus() < 8 else "") + ":")
                verdicts += lines
        print("\n".join(verdicts))
        with open(os.path.join(cfg.out, f"results-{stamp}.md"), "w") as f:
            f.write("\n".join([f"tree {head}", "", text, "", compact, ""] + notes + [""] + verdicts) + "\n")
        with open(os.path.join(cfg.out, f"results-{stamp}.json"), "w") as f:
            json.dump({"tree": head, "base": base_commit, "machine": procs.machine_line(),
                       "runs": {"|".join(map(str, k)): v for k, v in per_run.items()}}, f, indent=1)
        print(f"raw wrk reports and tables in {cfg.out}/*-{stamp}.*")
    finally:
        procs.stop_all()
        raw_log.close()
        shutil.rmtree(work, ignore_errors=True)


def check_page(targets):
    """Every server must send the same page, whole, before it is timed."""
    bodies = {}
    for t in targets:
        status, body = http1.split_reply(http1.exchange(t.server.port, "GET", "/"))
        if status != 200:
            raise SystemExit(f"{t.label} answers GET / with status {status}")
        bodies[t.label] = body
    if len(set(bodies.values())) != 1:
        raise SystemExit("the servers send different pages: " + ", ".join(f"{k} {len(v)} bytes" for k, v in bodies.items()))


def git_head():
    try:
        return subprocess.run(["git", "-C", REPO, "describe", "--always", "--dirty"],
                              capture_output=True, text=True, timeout=10).stdout.strip()
    except (OSError, subprocess.SubprocessError):
        return "unknown"


if __name__ == "__main__":
    main()
