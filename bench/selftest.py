#!/usr/bin/env python3
"""Checks of the benchmark itself: that it reads wrk's and the kernel's
reports right, and that a tiny run of the table and of every instrument
still drives a real server through every row (the API may move on; the
benchmark must follow it).
  python3 bench/selftest.py            (BIN=... to pick the server)
"""
import json
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from lwbench import figures, procs, wrk  # noqa: E402

REPO = os.path.dirname(HERE)
BIN = os.environ.get("BIN") or os.path.join(REPO, "build", "ladlewheel")

WRK_MIX = """\
Running 3s test @ http://127.0.0.1:39044/
  32 threads and 32 connections
  Thread Stats   Avg      Stdev     Max   +/- Stdev
    Latency   262.49ms  409.76ms   1.96s    84.96%
    Req/Sec    16.59     20.14   110.00     86.96%
  Latency Distribution
     50%   35.43ms
     75%  380.09ms
     90%  893.35ms
     99%    1.75s
  397 requests in 3.08s, 720.34KB read
  Socket errors: connect 0, read 7, write 2, timeout 4
  Non-2xx or 3xx responses: 11
Requests/sec:    128.91
Transfer/sec:    233.91KB
mix ok/refused: spin 68/0, state 66/0, vote 212/0, confirm 6/0, poll 45/0; threads out of groups 0
"""

WRK_PLAIN = """\
Running 1s test @ http://127.0.0.1:28336/
  4 threads and 8 connections
  Latency Distribution
     50%  441.00us
     75%  612.00us
     90%    1.01ms
     99%    5.46ms
  6320 requests in 1.00s, 690.12MB read
Requests/sec:   6283.17
Transfer/sec:    686.10MB
"""

NETSTAT = """\
TcpExt: SyncookiesSent ListenOverflows ListenDrops TCPSynRetrans
TcpExt: 1 20 21 7
IpExt: InNoRoutes ListenDrops
IpExt: 0 999
"""


class Reading(unittest.TestCase):
    def test_wrk_reports(self):
        cases = [
            (WRK_MIX, {"requests": 397, "rps": 128.91, "p50": 35.43, "p99": 1750.0, "connect": 0, "read": 7,
                       "write": 2, "timeout": 4, "non2xx": 11}),
            (WRK_PLAIN, {"requests": 6320, "rps": 6283.17, "p50": 0.441, "p99": 5.46, "read": 0, "non2xx": 0}),
            ("wrk: connection refused\n", {"requests": 0, "rps": 0.0, "p50": None, "p99": None}),
        ]
        for text, want in cases:
            got = wrk.parse(text)
            for k, v in want.items():
                if isinstance(v, float):
                    self.assertAlmostEqual(got[k], v, places=3, msg=k)
                else:
                    self.assertEqual(got[k], v, k)
        self.assertIn("confirm 6/0", wrk.parse(WRK_MIX)["mix"])
        self.assertIsNone(wrk.parse(WRK_PLAIN)["mix"])

    def test_latency_units(self):
        for text, want in [("441.00us", 0.441), ("1.01ms", 1.01), ("1.75s", 1750.0), ("2.00m", 120000.0),
                           ("n/a", None)]:
            self.assertEqual(wrk.to_ms(text) if want is None else round(wrk.to_ms(text), 6), want, text)

    def test_kernel_counters_come_from_tcpext_only(self):
        self.assertEqual(procs.net_counters(NETSTAT),
                         {"ListenOverflows": 20, "ListenDrops": 21, "TCPSynRetrans": 7})
        self.assertEqual(procs.net_counters(""), {k: 0 for k in procs.NET_COUNTERS})

    def test_percentile_by_nearest_rank(self):
        xs = list(range(1, 101))
        for q, want in [(50, 50), (99, 99), (100, 100), (0, 1)]:
            self.assertEqual(figures.percentile(xs, q), want)
        self.assertEqual(figures.percentile([3.0], 99), 3.0)
        self.assertIsNone(figures.percentile([], 50))

    def test_port_range_is_checked(self):
        old = os.environ.get("LW_TEST_PORTS")
        try:
            os.environ["LW_TEST_PORTS"] = "30000-30010"
            self.assertEqual(procs.test_port_range(), (30000, 30010))
            for bad in ("30010-30000", "x-y", "0-10"):
                os.environ["LW_TEST_PORTS"] = bad
                with self.assertRaises(SystemExit):
                    procs.test_port_range()
        finally:
            if old is None:
                os.environ.pop("LW_TEST_PORTS", None)
            else:
                os.environ["LW_TEST_PORTS"] = old


def run(argv, env=None, timeout=120):
    """Runs one instrument; (status, its output). One that outlives its bound
    is a hang, never slowness: every Python process of it prints where it
    stands (faulthandler, on SIGABRT) before it and the servers it started
    are killed, and the test fails with that output."""
    with tempfile.NamedTemporaryFile("r", prefix="lw-selftest-", suffix=".pids") as pids:
        proc = subprocess.Popen(argv, cwd=REPO, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                start_new_session=True,
                                env=dict(os.environ, BIN=BIN, PYTHONFAULTHANDLER="1",
                                         LW_BENCH_PIDFILE=pids.name, **(env or {})))
        try:
            out, _ = proc.communicate(timeout=timeout)
            return proc.returncode, out
        except subprocess.TimeoutExpired:
            # One process at a time, so their reports do not interleave; the
            # leader last, since its load processes end with it.
            for pid in sorted(group_members(proc.pid), key=lambda p: p == proc.pid):
                kill_group_member(pid, signal.SIGABRT)
            try:
                out, _ = proc.communicate(timeout=15)
            except subprocess.TimeoutExpired:
                out = ""
            raise AssertionError(f"{' '.join(argv)} still ran after {timeout} s; where it stood:\n{out}")
        finally:
            kill_group(proc.pid, signal.SIGKILL)
            for line in pids:  # servers it started, each in a session of its own
                if line.strip().isdigit():
                    kill_group(int(line), signal.SIGKILL)
            proc.wait()


def group_members(pgid):
    found = []
    for name in os.listdir("/proc"):
        try:
            with open(f"/proc/{name}/stat") as f:
                if int(f.read().rsplit(")", 1)[1].split()[2]) == pgid:
                    found.append(int(name))
        except (OSError, ValueError, IndexError):
            pass
    return found


def kill_group_member(pid, sig, wait=5.0):
    """Signals one process and waits (bounded) until it has gone."""
    try:
        os.kill(pid, sig)
    except ProcessLookupError:
        return
    deadline = time.monotonic() + wait
    while time.monotonic() < deadline and os.path.exists(f"/proc/{pid}") and not zombie(pid):
        time.sleep(0.05)


def zombie(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


def kill_group(pid, sig):
    try:
        os.killpg(pid, sig)
    except (ProcessLookupError, PermissionError):
        pass


@unittest.skipUnless(os.access(BIN, os.X_OK), f"{BIN} is not built")
class TinyRuns(unittest.TestCase):
    def test_every_row_does_real_work(self):
        with tempfile.TemporaryDirectory() as out:
            rc, text = run([sys.executable, "bench/bench.py"],
                           {"DURATION": "1", "ROUNDS": "1", "CONNECTIONS": "2", "MIX_GROUPS": "40", "OUT": out})
            self.assertEqual(rc, 0, text)
            [result] = [f for f in os.listdir(out) if f.endswith(".json")]
            with open(os.path.join(out, result)) as f:
                runs = json.load(f)["runs"]
        self.assertEqual(sorted(runs), sorted(["ladlewheel|page|2", "nginx|page|2", "ladlewheel|me|2",
                                               "ladlewheel|state|2", "ladlewheel|mix|2"]))
        for key, [r] in runs.items():
            self.assertGreater(r["requests"], 0, key)
            self.assertIsNotNone(r["cpu_ms"], key)
            if not key.endswith("mix|2"):
                self.assertEqual(r["non2xx"], 0, key)
        mix = runs["ladlewheel|mix|2"][0]["mix"]
        # Draws, votes and confirmations all went through, none was refused.
        for action in ("spin", "vote", "confirm"):
            ok, refused = mix.split(action + " ", 1)[1].split(",")[0].split(";")[0].split("/")
            self.assertGreater(int(ok), 0, mix)
            self.assertEqual(int(refused), 0, mix)

    def test_storm_plays_the_draw(self):
        rc, text = run([sys.executable, "bench/reconnect_storm.py", "--bin", BIN, "--clients", "10",
                        "--seconds", "2", "--timeout", "10", "--workers", "2", "--groups", "3"])
        self.assertEqual(rc, 0, text)
        self.assertRegex(text, r"connection wait: p50 [\d.]+ ms")
        for action in ("state", "spin", "vote"):
            self.assertRegex(text, rf"\n  {action} +\d+  replies \{{[^}}]*'200': [1-9]", text)

    def test_slow_clients_are_held_and_probed(self):
        rc, text = run([sys.executable, "bench/slow_clients.py", "--bin", BIN, "--seconds", "2",
                        "--one", "3", "--many", "4", "--addresses", "2", "--probe-timeout", "3"])
        self.assertEqual(rc, 0, text)
        self.assertRegex(text, r"\[quiet\] normal request: (\d+) sent, \1 answered 200")
        self.assertRegex(text, r"\[one\] slow connections: 3 wanted from 1 address\(es\); held 3")
        self.assertRegex(text, r"\[many\] slow connections: 4 wanted from 2 address\(es\); held 4")

    def test_office_polls_and_draws(self):
        rc, text = run([sys.executable, "bench/office.py", "--bin", BIN, "--phones", "12", "--seconds", "4",
                        "--workers", "2"])
        self.assertEqual(rc, 0, text)
        # Twelve phones for the two measured seconds (a late loop may fit a
        # third poll of a phone in), and the owner's draw.
        self.assertRegex(text, r"\n\| 12 \| (2[4-9]|3[0-6]) \| [\d.]+ / [\d.]+ \| 1 \| [\d.]+ / [\d.]+ \| 0 \| ", text)

    def test_scale_measures_every_subject(self):
        rc, text = run([sys.executable, "bench/scale.py", "--bin", BIN, "--base", BIN, "--rows", "state-1m page",
                        "--rounds", "1", "--scale", "0.02"])
        self.assertEqual(rc, 0, text)
        # A figure for this server, the earlier build and the floor, and both ratios. A
        # run this short can read no CPU tick at all for the cheapest subject: its
        # ratio is then a dash, never a division by zero.
        for row in ("state-1m", "page"):
            self.assertRegex(text, rf"\n\| {row} \| [\d.]+; [\d.]+ \| [\d.]+; [\d.]+ \| [\d.]+; [\d.]+ "
                                   rf"\| (?:[\d.]+|—) \| (?:[\d.]+|—) \|", text)

    def test_threshold_compares_both_ways_of_sending(self):
        rc, text = run([sys.executable, "bench/floor/sendfile_threshold.py", "--sizes", "2 64", "--rounds", "1",
                        "--requests", "100"])
        self.assertEqual(rc, 0, text)
        # A ratio over a subject that read no CPU tick is a dash (see the scale test).
        self.assertRegex(text, r"\n\| 2 KB \| [\d.]+ \| [\d.]+ \| (?:[\d.]+|—) \|")
        self.assertRegex(text, r"\n\| 64 KB \| [\d.]+ \| [\d.]+ \| (?:[\d.]+|—) \|")


if __name__ == "__main__":
    result = unittest.main(verbosity=2, exit=False).result
    bad = len(result.failures) + len(result.errors) + len(result.unexpectedSuccesses)
    print(f"bench: {result.testsRun - bad - len(result.skipped)} passed, {bad} failed, {len(result.skipped)} skipped")
    # A part that could not run is no pass: the reason was printed with it.
    sys.exit(1 if bad or result.skipped else 0)
