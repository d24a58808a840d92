"""Seeding a fresh server: one group through the API the way people make it,
then as many copies as a load needs straight into the database file (the
server caches nothing, so rows written beside it are seen at once)."""
import datetime
import sqlite3

from . import http1

NEW_NAME = "안 가본 데 가기"
CODE_ALPHABET = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789"

# An office's list: 33 meals and 7 desserts or coffees, most with a category.
PLACES = [
    ("meal", name, cat, memo) for name, cat, memo in [
        ("김밥천국", "분식", "빠름"), ("엄마손칼국수", "한식", ""), ("맛있는순대국", "한식", "줄 김"),
        ("황금짜장", "중식", "탕수육"), ("스시혼", "일식", "점심특선"), ("파스타공방", "양식", ""),
        ("버거하우스", "패스트푸드", ""), ("교촌치킨", "치킨", "반반"), ("삼겹살집", "고기", "회식용"),
        ("바다횟집", "해산물", "비쌈"), ("쌀국수집", "아시안", "고수 빼기"), ("부대찌개", "한식", ""),
        ("돈까스클럽", "일식", "치즈"), ("마라탕", "중식", "맵기 2단계"), ("제육쌈밥", "한식", ""),
        ("냉면집", "한식", "여름"), ("샐러드바", "양식", "가벼움"), ("떡볶이", "분식", ""),
        ("카레하우스", "일식", ""), ("타코벨", "양식", ""), ("설렁탕", "한식", "국물"),
        ("백반집", "한식", "매일 바뀜"), ("우동가게", "일식", ""), ("훠궈", "중식", "2인 이상"),
        ("닭갈비", "고기", ""), ("생선구이", "해산물", ""), ("비빔밥", "한식", ""),
        ("팟타이", "아시안", ""), ("샌드위치", "양식", "포장"), ("만두집", "분식", ""),
        ("보쌈", "고기", ""), ("오므라이스", "양식", ""), ("구내식당", "", "지하 1층"),
    ]
] + [
    ("dessert", name, cat, memo) for name, cat, memo in [
        ("스타벅스", "카페", ""), ("빽다방", "카페", "싸다"), ("파리바게뜨", "베이커리", ""),
        ("설빙", "카페", "빙수"), ("공차", "카페", "버블티"), ("성심당", "베이커리", "출장 때"),
        ("편의점", "", ""),
    ]
]
MEMBERS = 5  # one owner and four members


def uid(family, member):
    """The visitor id of member `member` of the group family `family`:
    16 lower-case hex digits, the same formula the wrk mix uses."""
    return f"be{member:02x}{family:012x}"


def setup(port):
    http1.must(port, "POST", "/api/setup", body={"title": "벤치마크", "admin_ips": ""})


def api_group(port, family=0):
    """Makes a group through the API: its owner creates it, four others
    join with the code, the owner adds the list; then a spin of today's
    meal with three votes, as at 11:50. Returns (group id, code)."""
    made = http1.must(port, "POST", "/api/group", uid(family, 0), {"name": "점심팀", "nick": "팀장"})
    gid, code = made["group_id"], made["code"]
    for m in range(1, MEMBERS):
        http1.must(port, "POST", "/api/join", uid(family, m), {"code": code, "nick": f"동료{m}"})
    for kind, name, cat, memo in PLACES:
        http1.must(port, "POST", f"/api/g/{gid}/add", uid(family, 0),
                   {"name": name, "kind": kind, "category": cat, "memo": memo})
    http1.must(port, "POST", f"/api/g/{gid}/spin", uid(family, 1), {"kind": "meal", "category": ""})
    state = http1.must(port, "GET", f"/api/g/{gid}/state?kind=meal", uid(family, 1))
    for m, v in ((1, 1), (2, 1), (3, -1)):
        http1.must(port, "POST", f"/api/g/{gid}/vote", uid(family, m),
                   {"spin_id": state["spin"]["id"], "vote": v})
    return gid, code


def connect(db_path):
    db = sqlite3.connect(db_path, timeout=10.0, isolation_level=None)
    db.execute("PRAGMA foreign_keys = ON")
    return db


def add_history(db_path, gid, days=24):
    """Past confirmed draws, one a working day, so the state reply carries
    a realistic history and visit counts."""
    today = datetime.date.today()
    names = [n for k, n, _, _ in PLACES if k == "meal"]
    db = connect(db_path)
    try:
        db.execute("BEGIN IMMEDIATE")
        back = 0
        for i in range(days):
            back += 1
            day = today - datetime.timedelta(days=back)
            while day.weekday() >= 5:
                back += 1
                day = today - datetime.timedelta(days=back)
            name = names[(i * 7) % len(names)]
            ts = f"{day.isoformat()}T11:5{i % 10}:00"
            cur = db.execute(
                "INSERT INTO spins (group_id, kind, name, category, d, ts, status, by_uid)"
                " VALUES (?, 'meal', ?, '', ?, ?, 'confirmed', ?)", (gid, name, day.isoformat(), ts, uid(0, 1)))
            db.execute("INSERT INTO visits (group_id, kind, name, d, spin_id) VALUES (?, 'meal', ?, ?, ?)",
                       (gid, name, day.isoformat(), cur.lastrowid))
        db.execute("COMMIT")
    finally:
        db.close()


def clone_groups(db_path, template_gid, count):
    """`count` copies of the template group's list, each with its own five
    visitors (visitor ids from `uid` with the new group's id as family) and
    no draws. Returns the first and last new group id."""
    db = connect(db_path)
    try:
        taken = {row[0] for row in db.execute("SELECT code FROM groups")}
        now = datetime.datetime.now().isoformat(timespec="seconds")
        db.execute("BEGIN IMMEDIATE")
        first = last = None
        n = 0
        serial = 0
        while n < count:
            serial += 1
            code, x = "", serial
            for _ in range(6):
                code += CODE_ALPHABET[x % 32]
                x //= 32
            if code in taken:
                continue
            cur = db.execute("INSERT INTO groups (name, code, created) VALUES (?, ?, ?)",
                             (f"팀{serial}", code, now))
            gid = cur.lastrowid
            first = gid if first is None else first
            last = gid
            db.executemany(
                "INSERT INTO members (group_id, uid, nick, role, joined) VALUES (?, ?, ?, ?, ?)",
                [(gid, uid(gid, m), f"사람{m}", "owner" if m == 0 else "member", now) for m in range(MEMBERS)])
            db.execute(
                "INSERT INTO restaurants (group_id, name, kind, category, memo, active)"
                " SELECT ?, name, kind, category, memo, active FROM restaurants WHERE group_id = ?",
                (gid, template_gid))
            n += 1
        db.execute("COMMIT")
        return first, last
    finally:
        db.close()


def clear_draws(db_path, first, last):
    """Takes the draws, votes and visits of groups first..last away, so a
    load on them starts from a day without draws again."""
    db = connect(db_path)
    try:
        db.execute("BEGIN IMMEDIATE")
        db.execute("DELETE FROM votes WHERE spin_id IN (SELECT id FROM spins WHERE group_id BETWEEN ? AND ?)",
                   (first, last))
        db.execute("DELETE FROM visits WHERE group_id BETWEEN ? AND ?", (first, last))
        db.execute("DELETE FROM spins WHERE group_id BETWEEN ? AND ?", (first, last))
        db.execute("COMMIT")
    finally:
        db.close()


def seed_bench(port, db_path, mix_groups):
    """Everything the benchmark's rows need. Returns a dict with the state
    group and the range of groups the spin+vote mix works on."""
    setup(port)
    gid, code = api_group(port, 0)
    add_history(db_path, gid)
    first, last = clone_groups(db_path, gid, mix_groups)
    return {"state_group": gid, "code": code, "mix_first": first, "mix_last": last}
