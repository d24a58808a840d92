"""Running wrk and reading its report."""
import re
import subprocess

UNITS = {"us": 0.001, "ms": 1.0, "s": 1000.0, "m": 60000.0}


def to_ms(text):
    m = re.fullmatch(r"([\d.]+)(us|ms|s|m)", text.strip())
    return float(m.group(1)) * UNITS[m.group(2)] if m else None


def parse(text):
    """The figures of one wrk report, latencies in milliseconds."""
    out = {"requests": 0, "rps": 0.0, "p50": None, "p99": None,
           "connect": 0, "read": 0, "write": 0, "timeout": 0, "non2xx": 0, "mix": None}
    m = re.search(r"^\s*(\d+) requests in ", text, re.M)
    if m:
        out["requests"] = int(m.group(1))
    m = re.search(r"^Requests/sec:\s*([\d.]+)", text, re.M)
    if m:
        out["rps"] = float(m.group(1))
    for pct, key in (("50", "p50"), ("99", "p99")):
        m = re.search(rf"^\s*{pct}(?:\.000)?%\s+(\S+)", text, re.M)
        if m:
            out[key] = to_ms(m.group(1))
    m = re.search(r"Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+)", text)
    if m:
        for key, val in zip(("connect", "read", "write", "timeout"), m.groups()):
            out[key] = int(val)
    m = re.search(r"Non-2xx or 3xx responses: (\d+)", text)
    if m:
        out["non2xx"] = int(m.group(1))
    m = re.search(r"^mix ok/refused: (.*)$", text, re.M)
    if m:
        out["mix"] = m.group(1).strip()
    return out


def run(url, connections, threads, seconds, headers=(), script=None, script_args=(), cpus=None):
    """One wrk run; returns (parsed figures, raw report). wrk stops itself
    after `seconds`; the hard limit here only catches a hung client."""
    argv = ["wrk", f"-t{threads}", f"-c{connections}", f"-d{seconds}s", "--latency", "--timeout", "2s"]
    for h in headers:
        argv += ["-H", h]
    if script:
        argv += ["-s", script]
    argv.append(url)
    if script_args:
        argv += ["--"] + [str(a) for a in script_args]
    if cpus:
        argv = ["taskset", "-c", cpus] + argv
    try:
        done = subprocess.run(argv, capture_output=True, text=True, timeout=seconds + 30)
        text = done.stdout + done.stderr
    except subprocess.TimeoutExpired as e:
        text = (e.stdout or b"").decode() if isinstance(e.stdout, bytes) else (e.stdout or "")
        text += "\nwrk did not end in time\n"
    return parse(text), text
