"""Checks a server run traced by strace against the systemd unit's seccomp
restrictions, which this machine cannot enforce without systemd itself:
every system call the server made is one SystemCallFilter= lets through,
every socket it opened is of a family RestrictAddressFamilies= allows, and no
memory was made writable and executable at once (MemoryDenyWriteExecute=).

  syscalls.py UNIT STRACE_LOG     prints what breaks a rule, exits 1 if any

Only what follows the execve of the unit's ExecStart program counts (the
tracer's own start-up is not the service's).
"""
import re
import subprocess
import sys


def group(name, seen=None):
    """The system calls of a filter set (@name) or a single call, expanded."""
    seen = set() if seen is None else seen
    if not name.startswith("@"):
        return {name}
    if name in seen:
        return set()
    seen.add(name)
    out = subprocess.run(["systemd-analyze", "syscall-filter", name], check=True,
                         capture_output=True, text=True).stdout
    calls = set()
    for line in out.splitlines()[1:]:
        word = line.strip()
        if not word or word.startswith("#"):
            continue
        calls |= group(word, seen)
    return calls


def unit_values(unit, key):
    vals = []
    for line in open(unit, encoding="utf-8"):
        if line.startswith(key + "="):
            vals.append(line.split("=", 1)[1].strip())
    return vals


def allowed_calls(unit):
    """SystemCallFilter= lines in order: a list allows, ~list then denies."""
    allowed = None
    for value in unit_values(unit, "SystemCallFilter"):
        deny = value.startswith("~")
        names = set()
        for word in value.lstrip("~").split():
            names |= group(word)
        if deny:
            allowed = (allowed if allowed is not None else set()) - names
        else:
            allowed = (allowed or set()) | names
    return allowed


CALL = re.compile(r"^(?:\[pid\s+)?(\d+)\]?\s*([a-z_0-9]+)\((.*)")
RESUMED = re.compile(r"<\.\.\. ([a-z_0-9]+) resumed>")


def main():
    unit, log = sys.argv[1], sys.argv[2]
    allowed = allowed_calls(unit)
    families = set()
    for value in unit_values(unit, "RestrictAddressFamilies"):
        families |= set(value.split())
    wx = bool(unit_values(unit, "MemoryDenyWriteExecute"))
    program = unit_values(unit, "ExecStart")[-1].split()[0]
    started = False
    seen, problems = set(), []
    for line in open(log, encoding="utf-8", errors="replace"):
        line = line.strip()
        if not started:
            started = ('execve("%s"' % program) in line and "= 0" in line
            continue
        m = re.match(r"^(\d+\s+)?([a-z_0-9]+)\((.*)", line)
        if not m:
            continue
        name, args = m.group(2), m.group(3)
        seen.add(name)
        if name == "socket":
            fam = args.split(",", 1)[0].strip()
            if families and fam not in families:
                problems.append("a socket of family %s: %s" % (fam, line))
        if wx and name in ("mmap", "mprotect", "pkey_mprotect"):
            if "PROT_WRITE" in args and "PROT_EXEC" in args:
                problems.append("writable and executable memory: " + line)
    if not started:
        problems.append("the log shows no start of " + program)
    if allowed is not None:
        for name in sorted(seen - allowed):
            problems.append("system call %s is not in the unit's SystemCallFilter" % name)
    for p in problems:
        print(p)
    print("%d system calls seen, %d allowed by the unit" % (len(seen), len(allowed or ())), file=sys.stderr)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
