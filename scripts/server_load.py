#!/usr/bin/env python3
"""Puts a built deadlanes-server under load and attack on loopback and prints its figures.

    scripts/server_load.py [--server build/release/deadlanes-server] [--postgres] [--quick]

It starts the server itself on a free loopback port, with a fresh SQLite file in a temporary
folder on the disk (and with --postgres also against a throw-away PostgreSQL server from Debian's
packages, reached through a Unix socket), and prints, as Markdown tables:
  - the ceiling: requests a second for an answer that needs no store (an unknown path's 404)
    at 16 clients, every client on one kept-alive connection;
  - board and upload requests a second at 16, 64 and 256 clients, with p50 and p99, and the board
    at 16 clients while 64 others upload;
  - a new client's board request (a new connection each time) while 2,000 idle connections,
    50 slow senders (a byte a second), or both are held open: p50, p99, slowest, unanswered;
  - 150 game clients arriving at 3 a second (each keeps its connection open, as the game's HTTP
    client does): how many had both their upload and their board within 0.2 s and within 20 s;
  - chunked bodies, a body without a length and endless header lines sent as fast as the server
    reads them: how much it read and its largest resident memory;
  - with wrk (Debian's package) installed: the ceiling and the board at 16 clients measured by
    wrk, quiet and while 64 other clients upload, with the server, wrk and the uploading clients
    each on cores of their own (taskset), so that the client is not what sets the figure.
Every loop is bounded in count and time and every address is on loopback (127.0.0.0/8): the
idle connections come from 127.0.0.2-127.0.0.9 so that a per-address limit does not turn them
away before they are held. The server is stopped (SIGTERM, then SIGKILL) at the end, and the
temporary folder removed. Nothing but Python's standard library and the system's libcrypto.
"""
import argparse
import base64
import ctypes
import ctypes.util
import hashlib
import json
import multiprocessing as mp
import os
import random
import resource
import selectors
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

KEY = b"load-test-passphrase"
BOARD = b"GET /game/zub//api.php?action=GetRanking&type=normal HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
HELLO = b"GET /nothing-here HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
TIMEOUT = 10.0  # a request unanswered this long counts as unanswered

# ---------------------------------------------------------------- the game's log cipher

_crypto = ctypes.CDLL(ctypes.util.find_library("crypto"))
_crypto.EVP_CIPHER_CTX_new.restype = ctypes.c_void_p
_crypto.EVP_aes_256_cbc.restype = ctypes.c_void_p
_crypto.EVP_EncryptInit_ex.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p,
                                       ctypes.c_char_p, ctypes.c_char_p]
_crypto.EVP_EncryptUpdate.argtypes = [ctypes.c_void_p, ctypes.c_char_p,
                                      ctypes.POINTER(ctypes.c_int), ctypes.c_char_p, ctypes.c_int]
_crypto.EVP_EncryptFinal_ex.argtypes = [ctypes.c_void_p, ctypes.c_char_p,
                                        ctypes.POINTER(ctypes.c_int)]
_crypto.EVP_CIPHER_CTX_free.argtypes = [ctypes.c_void_p]


def encipher(text: bytes, passphrase: bytes = KEY) -> str:
    """OpenSSL's salted AES-256-CBC (EVP_BytesToKey, MD5, one round) in Base64, as the game."""
    salt = os.urandom(8)
    d, block = b"", b""
    while len(d) < 48:
        block = hashlib.md5(block + passphrase + salt).digest()
        d += block
    ctx = _crypto.EVP_CIPHER_CTX_new()
    try:
        _crypto.EVP_EncryptInit_ex(ctx, _crypto.EVP_aes_256_cbc(), None, d[:32], d[32:48])
        out = ctypes.create_string_buffer(len(text) + 32)
        n, tail = ctypes.c_int(0), ctypes.c_int(0)
        _crypto.EVP_EncryptUpdate(ctx, out, ctypes.byref(n), text, len(text))
        rest = ctypes.create_string_buffer(32)
        _crypto.EVP_EncryptFinal_ex(ctx, rest, ctypes.byref(tail))
        cipher = out.raw[: n.value] + rest.raw[: tail.value]
    finally:
        _crypto.EVP_CIPHER_CTX_free(ctx)
    return base64.b64encode(b"Salted__" + salt + cipher).decode()


def upload_request(n: int) -> bytes:
    player = "%08x-0000-4000-8000-%012x" % (n % 5000, n % 5000)
    campaign = "%08x-1111-4000-8000-%012x" % (n & 0xFFFFFFFF, random.getrandbits(48))
    record = json.dumps({"playerGuid": player, "playerName": "Load %d" % (n % 5000),
                         "goldUsed": 0, "campaignGuid": campaign, "day": 1,
                         "totalIncome": (n * 7919) % 3000})
    body = ("data=" + urllib.parse.quote(encipher(record.encode()), safe="")).encode()
    return (b"POST /game/zub//api.php?action=AddLog HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            b"Content-Type: application/x-www-form-urlencoded\r\nContent-Length: %d\r\n\r\n"
            % len(body)) + body


# ---------------------------------------------------------------- replies

def reply_end(buf: bytes):
    """(end of the first whole reply in buf, its status) or None while it is incomplete."""
    head = buf.find(b"\r\n\r\n")
    if head < 0:
        return None
    length = 0
    for line in buf[:head].split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    end = head + 4 + length
    if len(buf) < end:
        return None
    status = int(buf[9:12]) if buf.startswith(b"HTTP/") else 0
    return end, status


def percentile(values, p):
    if not values:
        return float("nan")
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * p))]


# ---------------------------------------------------------------- closed-loop load

def load_worker(port, conns, seconds, kind, first, queue):
    """conns kept-alive connections, each sending its next request when the last is answered."""
    random.seed(first)
    requests = [upload_request(first + i) for i in range(4000)] if kind == "upload" else None
    fixed = BOARD if kind == "board" else HELLO
    sel = selectors.DefaultSelector()
    latencies, statuses, unanswered, counter = [], {}, 0, 0
    deadline = time.monotonic() + seconds

    def start(state):
        nonlocal counter
        if state.get("sock") is None:
            s = socket.create_connection(("127.0.0.1", port))
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            s.setblocking(False)
            state["sock"] = s
            sel.register(s, selectors.EVENT_READ, state)
        if requests is not None:
            req = requests[counter % len(requests)]
            counter += 1
        else:
            req = fixed
        state["out"], state["in"], state["t0"] = req, b"", time.monotonic()
        try:
            sent = state["sock"].send(req)
            state["out"] = req[sent:]
        except BlockingIOError:
            pass
        if state["out"]:
            sel.modify(state["sock"], selectors.EVENT_READ | selectors.EVENT_WRITE, state)

    def drop(state):
        try:
            sel.unregister(state["sock"])
        except (KeyError, ValueError):
            pass
        state["sock"].close()
        state["sock"] = None

    states = [{} for _ in range(conns)]
    for st in states:
        try:
            start(st)
        except OSError:
            st["sock"] = None
    while time.monotonic() < deadline:
        for key, events in sel.select(timeout=0.05):
            st = key.data
            s = st["sock"]
            try:
                if events & selectors.EVENT_WRITE and st["out"]:
                    st["out"] = st["out"][s.send(st["out"]):]
                    if not st["out"]:
                        sel.modify(s, selectors.EVENT_READ, st)
                if events & selectors.EVENT_READ:
                    data = s.recv(262144)
                    if not data:
                        raise ConnectionResetError
                    st["in"] += data
                    done = reply_end(st["in"])
                    if done:
                        latencies.append((time.monotonic() - st["t0"]) * 1000)
                        statuses[done[1]] = statuses.get(done[1], 0) + 1
                        if time.monotonic() < deadline:
                            start(st)
            except (OSError, ValueError):
                drop(st)
                statuses["closed"] = statuses.get("closed", 0) + 1
                try:
                    start(st)
                except OSError:
                    pass
        now = time.monotonic()
        for st in states:
            if st.get("sock") is not None and now - st["t0"] > TIMEOUT:
                unanswered += 1
                drop(st)
                try:
                    start(st)
                except OSError:
                    pass
    for st in states:
        if st.get("sock") is not None:
            if time.monotonic() - st["t0"] > 1.0:  # waiting since long before the end
                unanswered += 1
            drop(st)
    queue.put((latencies, statuses, unanswered))


def load(port, clients, seconds, kind, cpus=None):
    """`clients` clients of `kind` for `seconds`, in up to 8 processes (pinned to the cores
    `cpus` when given)."""
    procs = min(clients, 8)
    queue = mp.Queue()
    workers = []
    for i in range(procs):
        n = clients // procs + (1 if i < clients % procs else 0)
        args = (port, n, seconds, kind, random.getrandbits(40), queue)
        w = (mp.Process(target=load_worker, args=args) if cpus is None else
             mp.Process(target=pinned_upload_worker, args=(cpus,) + args))
        w.start()
        workers.append(w)
    latencies, statuses, unanswered = [], {}, 0
    for _ in workers:
        lat, st, un = queue.get(timeout=seconds + 60)
        latencies += lat
        unanswered += un
        for k, v in st.items():
            statuses[k] = statuses.get(k, 0) + v
    for w in workers:
        w.join(10)
    return {"rate": len(latencies) / seconds, "p50": percentile(latencies, 0.5),
            "p99": percentile(latencies, 0.99), "statuses": statuses, "unanswered": unanswered}


# ---------------------------------------------------------------- a new client's board

def one_board(port, timeout=TIMEOUT):
    """Milliseconds for a board request on a new connection, or None when unanswered."""
    t0 = time.monotonic()
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
            s.settimeout(timeout)
            s.sendall(BOARD.replace(b"\r\n\r\n", b"\r\nConnection: close\r\n\r\n"))
            buf = b""
            while not reply_end(buf):
                if time.monotonic() - t0 > timeout:
                    return None
                data = s.recv(65536)
                if not data:
                    return None
                buf += data
            return (time.monotonic() - t0) * 1000
    except OSError:
        return None


def probe(port, count=100, budget=40.0):
    times, missed = [], 0
    end = time.monotonic() + budget
    for _ in range(count):
        if time.monotonic() > end:
            break
        t = one_board(port, timeout=min(TIMEOUT, max(0.5, end - time.monotonic())))
        if t is None:
            missed += 1
        else:
            times.append(t)
        time.sleep(0.02)
    return {"p50": percentile(times, 0.5), "p99": percentile(times, 0.99),
            "max": max(times) if times else float("nan"), "missed": missed,
            "tried": len(times) + missed}


class Held:
    """Idle connections and slow senders held open while something else is measured."""

    def __init__(self, port, idle, slow):
        self.socks, self.slow, self.stop = [], [], threading.Event()
        for i in range(idle):
            s = socket.socket()
            s.bind(("127.0.0.%d" % (2 + i % 8), 0))
            s.setblocking(False)
            try:
                s.connect(("127.0.0.1", port))
            except BlockingIOError:
                pass
            self.socks.append(s)
        for i in range(slow):
            s = socket.socket()
            s.bind(("127.0.0.%d" % (10 + i % 8), 0))
            s.settimeout(2)
            try:
                s.connect(("127.0.0.1", port))
                s.sendall(b"POST /game/zub//api.php?action=AddLog HTTP/1.1\r\nHost: x\r\n"
                          b"Content-Length: 100000\r\n\r\ndata=")
            except OSError:
                pass
            self.slow.append(s)
        self.thread = threading.Thread(target=self.trickle, daemon=True)
        self.thread.start()
        time.sleep(1.0)

    def trickle(self):
        while not self.stop.wait(1.0):  # a byte a second on each slow connection
            for s in self.slow:
                try:
                    s.send(b"A")
                except OSError:
                    pass

    def close(self):
        self.stop.set()
        self.thread.join(5)
        for s in self.socks + self.slow:
            s.close()


# ---------------------------------------------------------------- game clients arriving

def arrivals(port, count, per_second):
    results, held, lock = [], [], threading.Lock()

    def client(n):
        t0 = time.monotonic()
        try:
            s = socket.create_connection(("127.0.0.1", port), timeout=20)
            s.settimeout(20)
            for req in (upload_request(10_000_000 + n), BOARD):
                s.sendall(req)
                buf = b""
                while not reply_end(buf):
                    data = s.recv(65536)
                    if not data:
                        raise ConnectionResetError
                    buf += data
            t = time.monotonic() - t0
            with lock:
                held.append(s)  # kept open, as the game's HTTP client keeps it
        except OSError:
            t = None
        with lock:
            results.append(t)

    threads = []
    start = time.monotonic()
    for n in range(count):
        delay = start + n / per_second - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        th = threading.Thread(target=client, args=(n,), daemon=True)
        th.start()
        threads.append(th)
    for th in threads:
        th.join(25)
    for s in held:
        s.close()
    answered = [t for t in results if t is not None]
    return {"count": count, "within_0_2": sum(1 for t in answered if t <= 0.2),
            "within_20": sum(1 for t in answered if t <= 20), "p99": percentile(answered, 0.99)}


# ---------------------------------------------------------------- floods

def rss_mib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return 0.0


def flood(port, pid, name, head, piece, parallel, limit, seconds=30, rss_cap_mib=4096):
    """parallel connections each sending head, then piece again and again up to limit bytes."""
    sent = [0] * parallel
    peak = [rss_mib(pid)]
    stop = threading.Event()

    def one(i):
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
                s.settimeout(5)
                s.sendall(head)
                end = time.monotonic() + seconds
                while sent[i] < limit and time.monotonic() < end and not stop.is_set():
                    s.sendall(piece)
                    sent[i] += len(piece)
        except OSError:
            pass

    def watch():
        while not stop.wait(0.1):
            peak[0] = max(peak[0], rss_mib(pid))
            if peak[0] > rss_cap_mib:  # the machine is shared: never let it grow further
                stop.set()

    watcher = threading.Thread(target=watch, daemon=True)
    watcher.start()
    threads = [threading.Thread(target=one, args=(i,), daemon=True) for i in range(parallel)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(seconds + 10)
    time.sleep(0.3)
    stop.set()
    watcher.join(2)
    after = one_board(port, timeout=5)
    return {"name": name, "sent_mib": sum(sent) / 2**20, "peak_rss_mib": peak[0],
            "board_after_ms": after}


# ---------------------------------------------------------------- servers

def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    def __init__(self, binary, folder, postgres=None, cpus=None):
        self.port = free_port()
        settings = os.path.join(folder, "settings.json")
        with open(settings, "w") as f:
            # Every upload comes from loopback: the limits per player and address are off.
            json.dump({"encryptionKey": KEY.decode(), "playerUploadBurst": 0,
                       "addressUploadBurst": 0}, f)
        args = (["taskset", "-c", cpus] if cpus else []) + [
            binary, "--port", str(self.port), "--config", settings]
        args += ["--postgres", postgres] if postgres else ["--db", os.path.join(folder, "load.db")]
        self.log = open(os.path.join(folder, "server.log"), "w")
        self.proc = subprocess.Popen(args, stdout=self.log, stderr=subprocess.STDOUT)
        for _ in range(500):
            if one_board(self.port, timeout=1) is not None:
                break
            time.sleep(0.02)
        else:
            self.stop()
            raise SystemExit("server_load: %s did not answer on port %d" % (binary, self.port))

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(15)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.log.close()


class ThrowawayPostgres:
    BIN = "/usr/lib/postgresql/15/bin"

    def __init__(self, folder):
        self.dir = os.path.join(folder, "pg")
        os.mkdir(self.dir, 0o700)
        self.as_user = []
        if os.geteuid() == 0:
            import pwd
            pw = pwd.getpwnam("postgres")
            os.chown(folder, pw.pw_uid, pw.pw_gid)
            os.chown(self.dir, pw.pw_uid, pw.pw_gid)
            self.as_user = ["runuser", "-u", "postgres", "--"]
        self.run([self.BIN + "/initdb", "-D", self.dir + "/data", "-A", "trust", "-U", "deadlanes",
                  "--no-sync", "-E", "UTF8", "--locale=C"])
        self.run([self.BIN + "/pg_ctl", "-D", self.dir + "/data", "-l", self.dir + "/log", "-w",
                  "-o", "-k %s -c listen_addresses='' -c max_connections=300" % self.dir,
                  "start"])
        self.conninfo = "host=%s user=deadlanes dbname=postgres" % self.dir

    def run(self, args):
        subprocess.run(self.as_user + args, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def stop(self):
        self.run([self.BIN + "/pg_ctl", "-D", self.dir + "/data", "-m", "immediate", "-w", "stop"])


# ---------------------------------------------------------------- the run

def fmt(v, digits=1):
    return "-" if v is None or v != v else ("%.*f" % (digits, v))


def rates(binary, folder, label, seconds, postgres=None):
    server = Server(binary, folder, postgres)
    rows = []
    try:
        # A board worth reading.
        load(server.port, 16, 1.0, "upload")
        if not postgres:
            r = load(server.port, 16, seconds, "hello")
            rows.append(("%s: no-store answer (ceiling)" % label, 16, r))
        for kind in ("board", "upload"):
            for clients in (16, 64, 256):
                r = load(server.port, clients, seconds, kind)
                rows.append(("%s: %s" % (label, kind), clients, r))
        # The board while 64 clients upload all the time.
        uploads = {}
        t = threading.Thread(target=lambda: uploads.update(
            load(server.port, 64, seconds + 1.0, "upload")))
        t.start()
        time.sleep(0.5)
        r = load(server.port, 16, seconds, "board")
        t.join(seconds + 70)
        rows.append(("%s: board, 64 clients uploading" % label, 16, r))
        if uploads:
            rows.append(("%s: upload beside it" % label, 64, uploads))
    finally:
        server.stop()
    return rows


def wrk(port, path, seconds, cpus, clients=16):
    """wrk's requests a second and p50/p99 ms for one path, wrk on the cores `cpus`."""
    out = subprocess.run(
        ["taskset", "-c", cpus, "wrk", "-t4", "-c%d" % clients, "-d%ds" % max(1, round(seconds)),
         "--latency", "http://127.0.0.1:%d%s" % (port, path)],
        check=True, capture_output=True, text=True, timeout=seconds + 60).stdout

    def ms(label):
        for line in out.splitlines():
            parts = line.split()
            if len(parts) == 2 and parts[0] == label:
                v = parts[1]
                for unit, f in (("us", 0.001), ("ms", 1.0), ("s", 1000.0)):
                    if v.endswith(unit):
                        return float(v[: -len(unit)]) * f
        return float("nan")

    rate = next(float(line.split()[1]) for line in out.splitlines()
                if line.startswith("Requests/sec:"))
    errors = sum(int(w) for line in out.splitlines() if "Non-2xx" in line
                 for w in line.split()[-1:])
    return {"rate": rate, "p50": ms("50%"), "p99": ms("99%"), "non2xx": errors}


def pinned_upload_worker(cpus, *args):
    os.sched_setaffinity(0, cpus)
    load_worker(*args)


def pinned_load(port, clients, seconds, kind, cpus):
    """load()'s rate with every client process on the cores `cpus`."""
    return load(port, clients, seconds, kind, cpus)["rate"]


def wrk_rates(binary, folder, label, seconds, postgres=None, rounds=3):
    """The board against the ceiling, both by wrk, quiet and with 64 clients uploading; each
    pair measured back to back `rounds` times, and the median of each kept (a shared machine
    moves between rounds)."""
    n = os.cpu_count() or 2
    if n < 8:
        return []
    # Half the cores for the server, a quarter each for wrk and for the uploading clients.
    server_cpus = "0-%d" % (n // 2 - 1)
    wrk_cpus = "%d-%d" % (n // 2, n // 2 + n // 4 - 1)
    upload_cpus = set(range(n // 2 + n // 4, n))
    server = Server(binary, folder, postgres, cpus=server_cpus)
    board = "/game/zub//api.php?action=GetRanking&type=normal"
    rows = []
    try:
        load(server.port, 16, 1.0, "upload")
        for uploading in (False, True):
            hello, boards, uploads = [], [], []
            for _ in range(rounds):
                t, up = None, {}
                if uploading:
                    t = threading.Thread(target=lambda: up.update(rate=pinned_load(
                        server.port, 64, 2 * seconds + 2, "upload", upload_cpus)))
                    t.start()
                    time.sleep(1.0)
                hello.append(wrk(server.port, "/nothing-here", seconds, wrk_cpus))
                boards.append(wrk(server.port, board, seconds, wrk_cpus))
                if t:
                    t.join(2 * seconds + 70)
                    uploads.append(up.get("rate", float("nan")))

            def median(rs):
                return sorted(rs, key=lambda r: r["rate"])[len(rs) // 2]

            h, b = median(hello), median(boards)
            when = "64 clients uploading" if uploading else "quiet"
            rows.append((label, when, h, b, sorted(uploads)[len(uploads) // 2] if uploads else None))
    finally:
        server.stop()
    return rows


def attacks(binary, folder, quick, attack_mib):
    server = Server(binary, folder)
    out = {}
    try:
        load(server.port, 16, 1.0, "upload")
        out["quiet"] = probe(server.port, 50)
        for name, idle, slow in (("2000 idle", 2000, 0), ("50 slow", 0, 50),
                                 ("2000 idle + 50 slow", 2000, 50)):
            held = Held(server.port, idle, slow)
            try:
                out[name] = probe(server.port, 50 if quick else 100)
            finally:
                held.close()
            time.sleep(1)
        out["arrivals"] = arrivals(server.port, 30 if quick else 150, 3)
        limit = attack_mib * 2**20
        post = (b"POST /game/zub//api.php?action=AddLog HTTP/1.1\r\nHost: x\r\n"
                b"Content-Type: application/x-www-form-urlencoded\r\n")
        out["floods"] = [
            flood(server.port, server.proc.pid, "4 chunked bodies",
                  post + b"Transfer-Encoding: chunked\r\n\r\n",
                  b"10000\r\n" + b"A" * 0x10000 + b"\r\n", 4, limit),
            flood(server.port, server.proc.pid, "a body without a length", post + b"\r\n",
                  b"A" * 0x10000, 1, limit),
            flood(server.port, server.proc.pid, "endless header lines", post,
                  (b"X-Pad: " + b"h" * 90 + b"\r\n") * 650, 1, limit),
        ]
    finally:
        server.stop()
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--server", default=os.path.join(here, "..", "build", "release",
                                                         "deadlanes-server"))
    parser.add_argument("--label", default="")
    parser.add_argument("--seconds", type=float, default=3.0, help="of each rate phase")
    parser.add_argument("--postgres", action="store_true", help="also on a throw-away PostgreSQL")
    parser.add_argument("--quick", action="store_true", help="fewer probes and arrivals")
    parser.add_argument("--attack-mib", type=int, default=256,
                        help="the most each flood connection sends (MiB)")
    parser.add_argument("--no-attacks", action="store_true")
    parser.add_argument("--no-wrk", action="store_true", help="skip the figures by wrk")
    args = parser.parse_args()
    binary = os.path.abspath(args.server)
    if not os.access(binary, os.X_OK):
        raise SystemExit("server_load: no server at %s; build it or give --server" % binary)
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 65536), hard))
    label = args.label or os.path.basename(os.path.dirname(binary))
    # On the disk, not in memory: the upload figures include the syncs.
    folder = tempfile.mkdtemp(prefix="deadlanes-load-",
                              dir=os.path.join(here, "..", "build") if os.path.isdir(
                                  os.path.join(here, "..", "build")) else None)
    pg = None
    try:
        print("## deadlanes-server under load: %s (%s)" % (label, binary))
        print("loadavg %s, %d cores\n" % (open("/proc/loadavg").read().split()[0], os.cpu_count()))
        rows = rates(binary, folder, "SQLite", args.seconds)
        if args.postgres:
            pg = ThrowawayPostgres(folder)
            rows += rates(binary, folder, "PostgreSQL", args.seconds, pg.conninfo)
        print("| requests | clients | per second | p50 ms | p99 ms | unanswered | statuses |")
        print("|---|---|---|---|---|---|---|")
        for name, clients, r in rows:
            print("| %s | %d | %.0f | %s | %s | %d | %s |" % (
                name, clients, r["rate"], fmt(r["p50"], 2), fmt(r["p99"], 2), r["unanswered"],
                " ".join("%s:%d" % kv for kv in sorted(r["statuses"].items(), key=str))))
        sys.stdout.flush()
        if shutil.which("wrk") and shutil.which("taskset") and not args.no_wrk:
            w = wrk_rates(binary, folder, "SQLite", args.seconds)
            if args.postgres:
                w += wrk_rates(binary, folder, "PostgreSQL", args.seconds, pg.conninfo)
            if w:
                print("\n| by wrk, 16 clients | while | ceiling per second | board per second | "
                      "board / ceiling | board p50 ms | board p99 ms | uploads per second |")
                print("|---|---|---|---|---|---|---|---|")
                for name, when, h, b, up in w:
                    print("| %s | %s | %.0f | %.0f | %.0f %% | %s | %s | %s |" % (
                        name, when, h["rate"], b["rate"], 100 * b["rate"] / h["rate"],
                        fmt(b["p50"], 2), fmt(b["p99"], 2), "-" if up is None else "%.0f" % up))
                sys.stdout.flush()
        if not args.no_attacks:
            a = attacks(binary, folder, args.quick, args.attack_mib)
            print("\n| a new client's board request while held open | p50 ms | p99 ms | "
                  "slowest ms | unanswered |")
            print("|---|---|---|---|---|")
            for name in ("quiet", "2000 idle", "50 slow", "2000 idle + 50 slow"):
                p = a[name]
                print("| %s | %s | %s | %s | %d of %d |" % (name, fmt(p["p50"], 2), fmt(p["p99"], 2),
                                                         fmt(p["max"], 1), p["missed"], p["tried"]))
            g = a["arrivals"]
            print("\n%d game clients arriving at 3 a second (upload, then board, connection kept): "
                  "%d answered within 0.2 s, %d within 20 s, p99 %s s" % (
                      g["count"], g["within_0_2"], g["within_20"], fmt(g["p99"], 3)))
            print("\n| flood | sent MiB | server's largest resident MiB | board after, ms |")
            print("|---|---|---|---|")
            for f in a["floods"]:
                print("| %s | %.1f | %.0f | %s |" % (f["name"], f["sent_mib"], f["peak_rss_mib"],
                                                      fmt(f["board_after_ms"], 1)))
    finally:
        if pg:
            pg.stop()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
