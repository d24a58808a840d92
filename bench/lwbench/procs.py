"""Starting and stopping the servers under test, and what /proc tells about them.

Everything started here is recorded in STARTED and killed by stop_all(),
which the entry scripts call on every way out (normal end, error, signal).
"""
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "support"))
from ports import port_is_free  # noqa: E402

STARTED = []  # Popen objects still to be stopped
CLK_TCK = os.sysconf("SC_CLK_TCK")


def test_port_range():
    """The LO-HI range of LW_TEST_PORTS (default 20000-49999)."""
    text = os.environ.get("LW_TEST_PORTS", "20000-49999")
    m = re.fullmatch(r"\s*(\d+)\s*-\s*(\d+)\s*", text)
    if not m:
        raise SystemExit(f"LW_TEST_PORTS must be LO-HI, not {text!r}")
    lo, hi = int(m.group(1)), int(m.group(2))
    if not (1 <= lo <= hi <= 65535):
        raise SystemExit(f"LW_TEST_PORTS out of range: {text!r}")
    return lo, hi


def pick_port(tries=50):
    """A random free port of the test range; the server's own search may move
    up to 20 further, so the pick leaves that room below the top."""
    lo, hi = test_port_range()
    top = max(lo, hi - 20)
    for _ in range(tries):
        p = random.randint(lo, top)
        if port_is_free(p, reuse=True):  # as the servers bind
            return p
    raise SystemExit(f"no free port found in {lo}-{hi} after {tries} tries")


def _popen(argv, **kw):
    proc = subprocess.Popen(argv, start_new_session=True, **kw)
    STARTED.append(proc)
    # The calling shell script kills these groups on its way out, in case
    # this process is killed before it can.
    pidfile = os.environ.get("LW_BENCH_PIDFILE")
    if pidfile:
        with open(pidfile, "a") as f:
            f.write(f"{proc.pid}\n")
    return proc


def start_on(server, data, port=None):
    """The program at server on the data folder data, on port (else a pick of
    the test range), once it has printed its address: (proc, the port it took)."""
    env = dict(os.environ, LW_DATA=data)
    proc = _popen([server, str(port or pick_port())], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    line = proc.stdout.readline().decode("utf-8", "replace")
    if "http://localhost:" not in line:
        stop(proc)
        raise SystemExit("the server did not start: " + line)
    return proc, int(line.split("http://localhost:")[1].split()[0])


def stop(proc, grace=3.0):
    """Ends one started process (its own session, so helpers it made go too)."""
    if proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            proc.wait(grace)
    if proc in STARTED:
        STARTED.remove(proc)
    pidfile = os.environ.get("LW_BENCH_PIDFILE")
    if pidfile and os.path.exists(pidfile):
        with open(pidfile) as f:
            left = [line for line in f if line.strip() != str(proc.pid)]
        with open(pidfile, "w") as f:
            f.writelines(left)


def stop_all():
    for proc in list(STARTED):
        try:
            stop(proc)
        except Exception:  # keep stopping the others
            pass


def install_signal_exit():
    """SIGTERM and SIGHUP end the run the same way Ctrl+C does, so the
    finally blocks stop the servers."""
    def bye(signum, _frame):
        raise SystemExit(128 + signum)
    for s in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(s, bye)


class Ladlewheel:
    """One server process on a fresh data folder."""

    def __init__(self, name, binary, data_dir, cpus=None, log_dir=None):
        self.name = name
        self.binary = os.path.abspath(binary)
        self.data_dir = data_dir
        self.cpus = cpus
        self.log_path = os.path.join(log_dir or data_dir, f"{name}.out")
        self.proc = None
        self.port = None

    @property
    def db_path(self):
        return os.path.join(self.data_dir, "ladlewheel.db")

    def start(self, timeout=15.0):
        os.makedirs(self.data_dir, exist_ok=True)
        argv = [self.binary, str(pick_port())]
        if self.cpus:
            argv = ["taskset", "-c", self.cpus] + argv
        env = dict(os.environ, LW_DATA=self.data_dir)
        log = open(self.log_path, "wb")
        self.proc = _popen(argv, env=env, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        log.close()
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with open(self.log_path, "rb") as f:
                m = re.search(rb"localhost:(\d+)", f.read())
            if m:
                self.port = int(m.group(1))
                return self
            if self.proc.poll() is not None:
                break
            time.sleep(0.05)
        with open(self.log_path, "rb") as f:
            out = f.read().decode("utf-8", "replace")
        raise SystemExit(f"{self.name} did not start: {out.strip()}")

    def pids(self):
        return [self.proc.pid] if self.proc else []

    def stop(self):
        if self.proc:
            stop(self.proc)


NGINX_CONF = """\
worker_processes auto;
daemon off;
pid {work}/nginx.pid;
error_log {work}/error.log;
events {{ worker_connections 4096; }}
http {{
  access_log off;
  sendfile on;
  tcp_nopush on;
  types {{ text/html html; text/plain txt; image/png png; image/x-icon ico; }}
  client_body_temp_path {work}/tmp; proxy_temp_path {work}/tmp; fastcgi_temp_path {work}/tmp;
  uwsgi_temp_path {work}/tmp; scgi_temp_path {work}/tmp;
  server {{
    listen 127.0.0.1:{port};
    root {root};
    location = / {{ try_files /index.html =404; }}
  }}
}}
"""


class Nginx:
    """nginx serving a copy of static/ (its workers may run as another user,
    who cannot always read the work tree)."""

    def __init__(self, static_dir, work_dir, cpus=None):
        self.name = "nginx"
        self.work = os.path.join(work_dir, "nginx")
        self.root = os.path.join(self.work, "www")
        self.static_dir = static_dir
        self.cpus = cpus
        self.proc = None
        self.port = None

    def start(self, tries=10):
        binary = shutil.which("nginx") or "/usr/sbin/nginx"
        if not os.path.exists(binary):
            raise SystemExit("nginx is missing: run scripts/install-deps")
        os.makedirs(os.path.join(self.work, "tmp"), exist_ok=True)
        if not os.path.isdir(self.root):
            shutil.copytree(self.static_dir, self.root)
        for path in (os.path.dirname(self.work), self.work, self.root):
            os.chmod(path, 0o755)
        for dirpath, dirnames, filenames in os.walk(self.root):
            for d in dirnames:
                os.chmod(os.path.join(dirpath, d), 0o755)
            for f in filenames:
                os.chmod(os.path.join(dirpath, f), 0o644)
        for _ in range(tries):
            port = pick_port()
            conf = os.path.join(self.work, "nginx.conf")
            with open(conf, "w") as f:
                f.write(NGINX_CONF.format(work=self.work, port=port, root=self.root))
            argv = [binary, "-c", conf, "-p", self.work]
            if self.cpus:
                argv = ["taskset", "-c", self.cpus] + argv
            self.proc = _popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
            if wait_listening(port, self.proc, 10.0):
                self.port = port
                return self
            stop(self.proc)  # the port was taken meanwhile: try another
        raise SystemExit("nginx did not start; see " + os.path.join(self.work, "error.log"))

    def pids(self):
        """The master and its workers."""
        if not self.proc:
            return []
        return [self.proc.pid] + children(self.proc.pid)

    def stop(self):
        if self.proc:
            stop(self.proc)


def wait_listening(port, proc, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            return False
        try:
            socket.create_connection(("127.0.0.1", port), 0.5).close()
            return True
        except OSError:
            time.sleep(0.05)
    return False


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(x) for x in f.read().split()]
    except OSError:
        return []


def cpu_seconds(pids):
    """utime+stime of the processes, all their threads (live and ended)."""
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except (OSError, IndexError, ValueError):
            pass
    return total / CLK_TCK


def peak_rss_kb(pid):
    """VmHWM: the most resident memory the process has had."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def reset_peak_rss(pid):
    """Starts a new peak from the present size; False where the kernel refuses."""
    try:
        with open(f"/proc/{pid}/clear_refs", "w") as f:
            f.write("5")
        return True
    except OSError:
        return False


NET_COUNTERS = ("ListenOverflows", "ListenDrops", "TCPSynRetrans")


def net_counters(text=None):
    """The kernel's TcpExt counters that nstat shows, read from their source
    (or from `text` in that file's form)."""
    if text is None:
        try:
            with open("/proc/net/netstat") as f:
                text = f.read()
        except OSError:
            text = ""
    values = {}
    lines = text.splitlines()
    for names, nums in zip(lines[::2], lines[1::2]):
        if names.startswith("TcpExt:") and nums.startswith("TcpExt:"):
            values.update(zip(names.split()[1:], (int(x) for x in nums.split()[1:])))
    return {k: values.get(k, 0) for k in NET_COUNTERS}


def counter_delta(before, after):
    return {k: after[k] - before[k] for k in NET_COUNTERS}


def usable_cpus():
    """The CPUs this process may run on (a container or taskset may allow fewer than nproc shows)."""
    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return os.cpu_count() or 1


def machine_line():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    load = " ".join(open("/proc/loadavg").read().split()[:3])
    return f"nproc {os.cpu_count()} ({usable_cpus()} usable), {model}, load average {load}"


def kernel_line():
    """The listen-queue limits the kernel puts on every server here."""
    out = []
    for name in ("net/core/somaxconn", "net/ipv4/tcp_max_syn_backlog", "net/ipv4/tcp_syncookies"):
        try:
            with open("/proc/sys/" + name) as f:
                out.append(f"{name.rsplit('/', 1)[1]} {f.read().strip()}")
        except OSError:
            pass
    return ", ".join(out)
