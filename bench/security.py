#!/usr/bin/env python3
"""Figures for the security bounds, against a real server on loopback.

  python3 bench/security.py        (or: bash bench/security.sh)

- the group state reply with 1,000 / 2,000 / 3,000 places (the list maximum)
  and 300 visits: median time and reply size, to show it grows linearly;
- PIN checks per second from one address with the login wait in force,
  over LOGIN_SECONDS (default 10), against the rate without it (a fresh
  address per attempt shows the unthrottled cost of one attempt).
Ports come from LW_TEST_PORTS (LO-HI); the server and its data are removed
at the end.
"""
import json, os, random, shutil, socket, sqlite3, subprocess, sys, tempfile, time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.environ.get("BIN", os.path.join(ROOT, "build", "ladlewheel"))
LOGIN_SECONDS = float(os.environ.get("LOGIN_SECONDS", "10"))
VISITS = int(os.environ.get("VISITS", "2000"))


def port_range():
    lo, hi = (int(x) for x in os.environ.get("LW_TEST_PORTS", "20000-49999").split("-"))
    return lo, hi


def request(port, method, target, body=b"", src="127.0.0.1", headers=()):
    s = socket.create_connection(("127.0.0.1", port), timeout=30, source_address=(src, 0))
    head = f"{method} {target} HTTP/1.0\r\nHost: 127.0.0.1:{port}\r\n"
    for h in headers:
        head += h + "\r\n"
    if method == "POST":
        head += f"Content-Length: {len(body)}\r\n"
    s.sendall(head.encode() + b"\r\n" + body)
    data = b""
    while True:
        chunk = s.recv(65536)
        if not chunk:
            break
        data += chunk
    s.close()
    head, _, payload = data.partition(b"\r\n\r\n")
    return int(head.split()[1]), head.decode("latin-1"), payload


def start_server(work):
    lo, hi = port_range()
    for _ in range(10):
        start = random.randint(lo, max(lo, hi - 20))
        env = dict(os.environ, LW_DATA=os.path.join(work, "data"))
        proc = subprocess.Popen([BIN, str(start)], env=env, stdout=subprocess.PIPE, text=True)
        line = proc.stdout.readline()
        if "localhost:" in line:
            return proc, int(line.split("localhost:")[1].split()[0])
        proc.kill()
        proc.wait()
    sys.exit("the server did not start")


def main():
    work = tempfile.mkdtemp(prefix="lw-sec-bench-")
    proc, port = start_server(work)
    try:
        db = os.path.join(work, "data", "ladlewheel.db")
        con = sqlite3.connect(db)
        con.execute("INSERT INTO settings VALUES ('setup_done', '1')")
        con.commit()
        status, head, body = request(port, "POST", "/api/group",
                                     json.dumps({"name": "bench", "nick": "b"}).encode())
        gid = json.loads(body)["group_id"]
        uid = head.split("lw_uid=")[1].split(";")[0]
        cookie = [f"Cookie: lw_uid={uid}"]
        for i in range(VISITS):
            con.execute("INSERT INTO visits (group_id, kind, name, d) VALUES (?, 'meal', ?, '2026-01-01')",
                        (gid, f"place{i % 500}"))
        print(f"machine: {os.cpu_count()} cores ({os.uname().nodename})")
        print(f"state reply ({VISITS} visits in the history):")
        have = 0
        for n in (1000, 2000, 3000):
            con.executemany("INSERT INTO restaurants (group_id, name, kind, category, memo) VALUES (?, ?, ?, ?, ?)",
                            [(gid, f"place{i}", "meal" if i % 3 else "dessert", f"cat{i % 12}", "memo " * 10)
                             for i in range(have, n)])
            con.commit()
            have = n
            times = []
            for _ in range(15):
                t = time.perf_counter()
                status, _, payload = request(port, "GET", f"/api/g/{gid}/state?kind=meal", headers=cookie)
                times.append(time.perf_counter() - t)
                assert status == 200, status
            times.sort()
            print(f"  {n:5d} places: median {times[len(times) // 2] * 1000:6.1f} ms, {len(payload) / 1024:6.0f} KiB")

        con.execute("INSERT OR REPLACE INTO settings VALUES ('pin_hash', ?)", ("0" * 64,))
        con.commit()
        answers = 0
        t0 = time.perf_counter()
        while time.perf_counter() - t0 < LOGIN_SECONDS:
            status, _, payload = request(port, "POST", "/api/admin/login", b'{"pin": "1234"}', src="127.0.0.2")
            answers += 1
        spent = time.perf_counter() - t0
        record = con.execute("SELECT failures FROM throttle WHERE k = 'pin:127.0.0.2'").fetchone()
        checked = int(record[0]) if record else 0
        refused = answers - checked
        print(f"login from one address for {spent:.1f} s: {checked} PINs checked "
              f"({checked / spent:.2f}/s), {refused} attempts refused unchecked "
              f"({(checked + refused) / spent:.0f} attempts/s answered)")
        n = 0
        t0 = time.perf_counter()
        while time.perf_counter() - t0 < 2:
            n += 1
            request(port, "POST", "/api/admin/login", b'{"pin": "1234"}', src=f"127.0.{n // 250 + 10}.{n % 250 + 1}")
        budget = con.execute("SELECT failures FROM throttle WHERE k = 'pin:*'").fetchone()
        print(f"a fresh address each time: {n / (time.perf_counter() - t0):.0f} attempts/s answered, "
              f"{budget[0] if budget else 0} PINs checked in all (the budget of all addresses)")
    finally:
        proc.kill()
        proc.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
