#!/usr/bin/env python3
"""Soak run of a korvan-service: mixed traffic for a long time while its resident memory is
sampled. Start a seeded service with load dealers first, e.g.

    korvan-service seed --data soak --items 2000 && korvan-service loaddealers 50 --data soak
    korvan-service serve --data soak --port 9090 --web-port 0 &

and then

    bench/soak/soak.py --port 9090 --pid PID --minutes 60

Traffic, from --workers threads: a dealer's day (login, search, basket, the basket read back,
and one time in four the order sent), echo calls, malformed frames (a valid length and a body that is not JSON), frames over the
limit, connections that open and stay idle until the service closes them, and crowds of
short connections beyond the per-address cap (refused "busy"); the hostile kinds come from
127.0.0.2, the dealers and echo calls from 127.0.0.1. A call answered with an error, or not
answered, fails its job; the failures are listed by reason at the end. Every minute it prints the
service's resident memory (the median of six readings, one every 10 s); at the end, the average of the last third of the samples taken
after the first ten minutes (a tenth of a shorter run) against the first third, which
should stay within 10 %.
"""
import argparse, json, random, socket, struct, threading, time

# The hostile traffic comes from an address of its own (all of 127/8 is loopback), so that its
# crowds fill the per-address cap of the strangers and not the dealers': a dealer's failed call
# is then the service's fault, not the cap's.
STRANGER = ("127.0.0.2", 0)

def frame(payload: bytes) -> bytes:
    return struct.pack(">I", len(payload)) + payload

def read_frame(s):
    head = b""
    while len(head) < 4:
        c = s.recv(4 - len(head))
        if not c:
            return None
        head += c
    n = struct.unpack(">I", head)[0]
    body = b""
    while len(body) < n:
        c = s.recv(min(65536, n - len(body)))
        if not c:
            return None
        body += c
    return body

def call(port, method, params, auth=None, login=None, computer=None):
    req = {"method": "TServerMethods1." + method, "params": params}
    if auth:
        req["auth"] = auth
        req["computer"] = computer
    if login:
        req["login"] = login
    with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
        s.sendall(frame(json.dumps(req).encode()))
        body = read_frame(s)
    if not body:
        raise ConnectionError(f"{method}: the connection ended without an answer")
    answer = json.loads(body)
    if "error" in answer:
        raise RuntimeError(f"{method}: {answer['error'][:80]}")
    return answer

def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return -1

def sqlite_kib(admin_port):
    try:
        with socket.create_connection(("127.0.0.1", admin_port), timeout=10) as s:
            s.sendall(b"GET /metrics HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n")
            text = b""
            while chunk := s.recv(65536):
                text += chunk
        for line in text.decode().splitlines():
            if line.startswith("korvan_sqlite_memory_bytes "):
                return int(line.split()[1]) // 1024
    except OSError:
        pass
    return -1

def dealer_day(port, rng, dealers):
    n = rng.randint(1, dealers)
    pc = f"YUK-{n}"
    r = call(port, "BuyukGetir", [pc], login={"user": f"yuk{n}", "password": "1234"})
    token = r.get("auth")
    if not token:
        return
    session = r["result"][-1]
    carino = session["fields"]["FCARINO"]
    found = call(port, "StokAraGetir", [rng.choice(["FREN", "FİLTRE", "YAĞ"]), session], token, computer=pc)
    rows = (found.get("result") or [{}])[-1].get("rows", [])
    if rows:
        stokno = rows[rng.randrange(len(rows))][0]
        call(port, "SepetEkle2", [session, carino, stokno, "", "", 1.0, 20.0, 1.0, 0.0,
                                  session["fields"]["FSirano"], 0, 0.0, 0.0, 0.0], token, computer=pc)
    basket = call(port, "SepetVer2", [carino], token, computer=pc)
    # A dealer sends the basket now and then, so baskets (and the answers that read them)
    # keep the same size over the hours instead of growing with the run.
    if rng.random() < 0.25 and (basket.get("result") or [{}])[-1].get("rows"):
        kinds = call(port, "KargolarVer", [1], token, computer=pc)
        company = kinds["result"][-1]["rows"][0][0]
        try:
            call(port, "SiparisKaydet", [session, carino, 1, 1, "soak",
                                         session["fields"]["FSirano"], company], token, computer=pc)
        except RuntimeError as e:
            # Two threads can play the same dealer: the other one's order took the lines.
            if "seçili satır yok" not in str(e):
                raise

def malformed(port, rng):
    with socket.create_connection(("127.0.0.1", port), timeout=30, source_address=STRANGER) as s:
        s.sendall(frame(bytes(rng.randrange(32, 127) for _ in range(rng.randint(1, 300)))))
        read_frame(s)

def too_big(port, rng):
    with socket.create_connection(("127.0.0.1", port), timeout=30, source_address=STRANGER) as s:
        s.sendall(struct.pack(">I", 50 * 1024 * 1024))
        read_frame(s)

def idle(port, rng):
    s = socket.create_connection(("127.0.0.1", port), timeout=120, source_address=STRANGER)
    try:
        s.recv(1)  # the service closes it (frame deadline)
    except OSError:
        pass
    s.close()

def crowd(port, rng):
    socks = []
    for _ in range(1200):
        try:
            socks.append(socket.create_connection(("127.0.0.1", port), timeout=10,
                                                  source_address=STRANGER))
        except OSError:
            break
    for s in socks:
        s.close()

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, default=9090)
    ap.add_argument("--pid", type=int, required=True)
    ap.add_argument("--minutes", type=float, default=60)
    ap.add_argument("--workers", type=int, default=8)
    ap.add_argument("--dealers", type=int, default=50, help="yuk1..yukN (korvan-service loaddealers N)")
    ap.add_argument("--admin-port", type=int, default=0,
                    help="also print what SQLite holds, read from the service's /metrics")
    a = ap.parse_args()
    end = time.time() + a.minutes * 60
    counts, errors, reasons = {}, {}, {}
    lock = threading.Lock()
    jobs = [(dealer_day, 40), (lambda p, r: call(p, "EchoString", ["x"]), 25), (malformed, 20),
            (too_big, 5), (idle, 5), (crowd, 1)]
    def worker(seed):
        rng = random.Random(seed)
        while time.time() < end:
            job = rng.choices([j for j, _ in jobs], [w for _, w in jobs])[0]
            name = getattr(job, "__name__", "echo")
            try:
                if name == "dealer_day":
                    job(a.port, rng, a.dealers)
                else:
                    job(a.port, rng)
                with lock:
                    counts[name] = counts.get(name, 0) + 1
            except Exception as e:
                with lock:
                    errors[name] = errors.get(name, 0) + 1
                    why = f"{name}: {type(e).__name__}: {e}"
                    reasons[why] = reasons.get(why, 0) + 1
    threads = [threading.Thread(target=worker, args=(i,), daemon=True) for i in range(a.workers)]
    for t in threads:
        t.start()
    samples = []
    start = time.time()
    while time.time() < end:
        # A crowd can land on one reading: each minute's figure is the median of six.
        readings = []
        for _ in range(6):
            time.sleep(min(10, max(1, end - time.time())))
            readings.append(rss_kib(a.pid))
        samples.append((round((time.time() - start) / 60, 1), sorted(readings)[len(readings) // 2]))
        held = f"  sqlite {sqlite_kib(a.admin_port):8d} KiB" if a.admin_port else ""
        print(f"{samples[-1][0]:6.1f} min  {samples[-1][1]:8d} KiB{held}  calls "
              f"{sum(counts.values())}", flush=True)
    for t in threads:
        t.join(timeout=150)
    # One sample lands in a crowd, the next between two: compare averages, not single samples.
    settled = [kib for minute, kib in samples if minute >= min(10, a.minutes / 10)] or \
        [kib for _, kib in samples]
    third = max(1, len(settled) // 3)
    early = sum(settled[:third]) / third
    late = sum(settled[-third:]) / third
    growth = 100.0 * (late - early) / early
    print(f"jobs: {counts}")
    print(f"failed: {errors}")
    for why, n in sorted(reasons.items(), key=lambda kv: -kv[1]):
        print(f"  {n:6d}  {why}")
    print(f"resident memory after settling: {min(settled)}..{max(settled)} KiB; first third "
          f"{early:.0f} KiB, last third {late:.0f} KiB: {growth:+.1f} % "
          f"({'flat' if abs(growth) <= 10 else 'NOT flat'} within 10 %)")

if __name__ == "__main__":
    main()
