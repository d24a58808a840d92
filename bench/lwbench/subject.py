"""A server started for one instrument: fresh data folder, set up, with the
figures around a load that every instrument reports."""
import os
import shutil
import tempfile

from . import procs


class Subject:
    def __init__(self, binary, cpus=None):
        if not os.access(binary, os.X_OK):
            raise SystemExit(f"{binary} is missing: run make build")
        self.work = tempfile.mkdtemp(prefix="lw-instr-")
        self.server = procs.Ladlewheel("ladlewheel", binary, os.path.join(self.work, "data"), cpus or None,
                                     self.work)

    def __enter__(self):
        self.server.start()
        return self

    def __exit__(self, *exc):
        procs.stop_all()
        shutil.rmtree(self.work, ignore_errors=True)

    @property
    def port(self):
        return self.server.port

    def mark(self):
        """Counters at the start of a measured stretch."""
        procs.reset_peak_rss(self.server.proc.pid)
        return procs.net_counters(), procs.cpu_seconds(self.server.pids())

    def report(self, mark, requests):
        """Kernel counters, CPU per request and peak memory since `mark`."""
        net0, cpu0 = mark
        net = procs.counter_delta(net0, procs.net_counters())
        cpu = procs.cpu_seconds(self.server.pids()) - cpu0
        rss = procs.peak_rss_kb(self.server.proc.pid)
        per = f"{cpu * 1000 / requests:.3f} ms/request" if requests else "—"
        alive = "running" if self.server.proc.poll() is None else f"ENDED (exit {self.server.proc.returncode})"
        return (f"kernel: ListenOverflows {net['ListenOverflows']}, ListenDrops {net['ListenDrops']}, "
                f"TCPSynRetrans {net['TCPSynRetrans']}; server CPU {cpu:.2f} s ({per}); "
                f"peak RSS {rss / 1024 if rss else 0:.1f} MB; server {alive}")
