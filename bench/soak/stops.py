#!/usr/bin/env python3
"""Stops under load: starts a korvan-service on a seeded database, drives it with the soak's
traffic (bench/soak/soak.py) for a random moment, sends SIGTERM while the traffic goes on, and
checks that the process ends by itself with exit code 0 (or 1: calls cut by --stop-timeout),
never by a signal, and that its log holds no sanitizer report. Repeats --rounds times.

    bench/soak/stops.py --service build/bin/korvan-service --data /tmp/stops --rounds 50

The data folder is seeded (2,000 items, 50 load dealers) when it holds no database. With a
service built with -fsanitize=address, its reports end a round with exit code 86.
"""
import argparse, os, random, signal, socket, subprocess, sys, tempfile, threading, time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import soak  # noqa: E402


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_listening(port, proc, seconds=60):
    end = time.time() + seconds
    while time.time() < end and proc.poll() is None:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return True
        except OSError:
            time.sleep(0.05)
    return False


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--service", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--rounds", type=int, default=50)
    ap.add_argument("--workers", type=int, default=12)
    ap.add_argument("--stop-timeout", type=int, default=5)
    ap.add_argument("--logs", default=None, help="each round's log here (else a new temporary folder)")
    a = ap.parse_args()
    asan = ":".join(filter(None, ["detect_leaks=0:exitcode=86", os.environ.get("ASAN_OPTIONS")]))
    env = dict(os.environ, ASAN_OPTIONS=asan,
               XDG_RUNTIME_DIR=os.environ.get("XDG_RUNTIME_DIR", "/tmp"))
    if not os.path.exists(os.path.join(a.data, "korvan.db")):
        subprocess.run([a.service, "seed", "--data", a.data, "--items", "2000"], env=env,
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run([a.service, "loaddealers", "50", "--data", a.data], env=env, check=True,
                       stdout=subprocess.DEVNULL)
    a.logs = a.logs or tempfile.mkdtemp(prefix="korvan-stops-")
    os.makedirs(a.logs, exist_ok=True)
    jobs = [(soak.dealer_day, 40), (lambda p, r: soak.call(p, "EchoString", ["x"]), 25),
            (soak.malformed, 20), (soak.too_big, 5), (soak.idle, 5), (soak.crowd, 1)]
    bad = 0
    for n in range(1, a.rounds + 1):
        port, web, admin = free_port(), free_port(), free_port()
        log = open(os.path.join(a.logs, f"round-{n}.log"), "w+")
        proc = subprocess.Popen([a.service, "serve", "--data", a.data, "--port", str(port),
                                 "--web-port", str(web), "--admin-port", str(admin),
                                 "--stop-timeout", str(a.stop_timeout)],
                                env=env, stdout=log, stderr=subprocess.STDOUT)
        if not wait_listening(port, proc):
            print(f"round {n}: the service did not start (exit {proc.poll()})", flush=True)
            bad += 1
            continue
        stop = threading.Event()

        def worker(seed):
            rng = random.Random(seed)
            while not stop.is_set():
                job = rng.choices([j for j, _ in jobs], [w for _, w in jobs])[0]
                try:
                    if job is soak.dealer_day:
                        job(port, rng, 50)
                    else:
                        job(port, rng)
                except Exception:
                    pass

        threads = [threading.Thread(target=worker, args=(n * 1000 + i,), daemon=True)
                   for i in range(a.workers)]
        for t in threads:
            t.start()
        time.sleep(random.uniform(0.5, 4.0))
        proc.send_signal(signal.SIGTERM)
        try:
            rc = proc.wait(timeout=a.stop_timeout + 60)
        except subprocess.TimeoutExpired:
            proc.kill()
            rc = "hung"
        stop.set()
        log.flush()
        log.seek(0)
        text = log.read()
        sanitizer = "ERROR: AddressSanitizer" in text or "runtime error:" in text
        ok = rc in (0, 1) and not sanitizer
        bad += not ok
        print(f"round {n}: exit {rc}{' (sanitizer report)' if sanitizer else ''}"
              f"{'' if ok else '  <-- FAILED'}", flush=True)
        for t in threads:
            t.join(timeout=5)
    print(f"{a.rounds - bad} of {a.rounds} rounds stopped cleanly (logs in {a.logs})")
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
