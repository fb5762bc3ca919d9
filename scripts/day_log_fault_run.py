#!/usr/bin/env python3
"""Fault run of the day logs: the bot plays five-day campaigns against a real deadlanes-server
while the game is killed (kill -9) at random moments and the server is killed and restarted at
random; then a campaign is played behind a stand-in network sign-in portal and sent to a server
with another passphrase before the right one. In the end every finished day of every campaign
must be stored by the real server exactly once, and nothing may be lost: no log left waiting or
moved aside, no save damaged.

    scripts/day_log_fault_run.py [--build build/release] [--kills 50] [--days 5] [--seed 1]
                                 [--time-limit 600]

Prints the figures and exits 0 when every check holds, 1 otherwise (2 when the time limit cut the
run short). Everything lives in a temporary folder that is removed afterwards (--keep keeps it).
"""
import argparse
import http.server
import json
import os
import random
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    """deadlanes-server on a fixed port and store, started and killed at will."""

    def __init__(self, binary, folder, db, port, settings=None):
        self.binary, self.folder, self.db, self.port = binary, folder, db, port
        self.settings = settings
        self.proc = None
        self.kills = 0
        self.lock = threading.Lock()

    def endpoint(self):
        return "http://127.0.0.1:%d/game/zub/" % self.port

    def start(self):
        with self.lock:
            if self.proc and self.proc.poll() is None:
                return
            args = [self.binary, "--port", str(self.port), "--db", self.db]
            if self.settings:
                args += ["--config", self.settings]
            log = open(os.path.join(self.folder, "server-%d.log" % self.port), "a")
            self.proc = subprocess.Popen(args, stdout=log, stderr=log)
        deadline = time.time() + 10
        while time.time() < deadline:
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=0.2):
                    return
            except OSError:
                time.sleep(0.01)
        raise RuntimeError("deadlanes-server did not start on port %d" % self.port)

    def kill(self):
        with self.lock:
            if self.proc and self.proc.poll() is None:
                self.proc.send_signal(signal.SIGKILL)
                self.proc.wait()
                self.kills += 1

    def stop(self):
        with self.lock:
            if self.proc and self.proc.poll() is None:
                self.proc.terminate()
                self.proc.wait()


class Chaos(threading.Thread):
    """Kills the server at random moments and starts it again after a random pause."""

    def __init__(self, server, rng):
        super().__init__(daemon=True)
        self.server, self.rng = server, rng
        self.halt = threading.Event()

    def run(self):
        while not self.halt.wait(self.rng.uniform(0.05, 0.6)):
            self.server.kill()
            if self.halt.wait(self.rng.uniform(0.0, 0.3)):
                break
            self.server.start()


class Portal(http.server.BaseHTTPRequestHandler):
    """A network sign-in portal: every request gets 200 and its page."""

    requests = 0
    PAGE = (b"<!DOCTYPE html><html><head><title>Sign in</title></head>"
            b"<body><form>Accept the terms to use this network</form></body></html>")

    def answer(self):
        Portal.requests += 1
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(self.PAGE)))
        self.end_headers()
        try:
            self.wfile.write(self.PAGE)
        except OSError:
            pass  # the game went away (killed, or it hung up)

    do_GET = do_POST = answer

    def log_message(self, *args):
        pass


class Game:
    def __init__(self, binary, folder):
        self.binary, self.folder = binary, folder
        self.settings = os.path.join(folder, "settings.json")

    def args(self, data, endpoint, extra):
        with open(self.settings, "w") as f:
            json.dump({"apiEndpoint": endpoint}, f)
        return [self.binary, "--headless", "--data-dir", data, "--config", self.settings] + extra

    def run(self, data, endpoint, extra, kill_after=None, timeout=120):
        """Runs the game; kills it with SIGKILL after kill_after seconds. True when killed."""
        out = open(os.path.join(self.folder, "game.log"), "a")
        p = subprocess.Popen(self.args(data, endpoint, extra), stdout=out, stderr=out)
        try:
            p.wait(timeout=kill_after if kill_after is not None else timeout)
            return False
        except subprocess.TimeoutExpired:
            p.send_signal(signal.SIGKILL)
            p.wait()
            return kill_after is not None

    def campaign(self, data):
        """(campaignGuid, finished days) of the saved campaign, or None."""
        r = subprocess.run([self.binary, "save", "show", "Campaign", "--data-dir", data],
                           capture_output=True, text=True, timeout=60)
        if r.returncode != 0 or not r.stdout.strip():
            return None
        c = json.loads(r.stdout)
        return c["campaignGuid"], c["day"] - 1 + (1 if c.get("dayFinish") else 0)


def outbox(data):
    try:
        with open(os.path.join(data, "outbox.json")) as f:
            return json.load(f).get("entries", [])
    except FileNotFoundError:
        return []


def stored(db):
    """{campaign: [days]} as the server's store holds them, and the rows per (campaign, day)."""
    con = sqlite3.connect(db)
    days, most = {}, 0
    for guid, day, n in con.execute(
            "SELECT campaign_guid, day, COUNT(*) FROM logs GROUP BY campaign_guid, day"):
        days.setdefault(guid, []).append(day)
        most = max(most, n)
    con.close()
    return days, most


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default="build/release")
    ap.add_argument("--kills", type=int, default=50)
    ap.add_argument("--days", type=int, default=5)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--time-limit", type=float, default=600)
    ap.add_argument("--keep", action="store_true")
    a = ap.parse_args()
    game_bin = os.path.abspath(os.path.join(a.build, "deadlanes"))
    server_bin = os.path.abspath(os.path.join(a.build, "deadlanes-server"))
    for b in (game_bin, server_bin):
        if not os.access(b, os.X_OK):
            print("day_log_fault_run: %s is missing; build first (cmake --build --preset "
                  "release)" % b, file=sys.stderr)
            return 1
    rng = random.Random(a.seed)
    root = tempfile.mkdtemp(prefix="deadlanes-faults-")
    began = time.time()
    problems, cut = [], False
    server = Server(server_bin, root, os.path.join(root, "server.db"), free_port())
    game = Game(game_bin, root)
    seen = {}  # campaign -> most finished days a save showed
    folders = []

    def note(data):
        c = game.campaign(data)
        if c:
            seen[c[0]] = max(seen.get(c[0], 0), c[1])
        return c

    try:
        server.start()
        # A full run without faults gives the time scale of the random kills.
        t0 = time.time()
        probe = os.path.join(root, "probe")
        game.run(probe, server.endpoint(), ["--autoplay", "--days", str(a.days), "--seed", "7"])
        scale = max(0.05, time.time() - t0)
        folders.append(probe)
        note(probe)

        # Five-day campaigns, each played by game processes killed at random moments until its
        # days are done, while the server comes and goes.
        chaos = Chaos(server, rng)
        chaos.start()
        kills = runs = 0
        while kills < a.kills:
            if time.time() - began > a.time_limit * 0.7:
                cut = True
                break
            data = os.path.join(root, "campaign%02d" % len(folders))
            folders.append(data)
            while kills < a.kills:
                c = note(data)
                if c and c[1] >= a.days:
                    break
                left = a.days - (c[1] if c else 0)
                runs += 1
                killed = game.run(data, server.endpoint(),
                                  ["--autoplay", "--days", str(left), "--seed", str(runs)],
                                  kill_after=rng.uniform(0, scale * 1.2))
                kills += killed
        chaos.halt.set()
        chaos.join()
        server.start()
        # The rest of each campaign without kills, then starts until the outboxes are empty.
        for data in folders:
            c = note(data)
            if not c or c[1] < a.days:
                game.run(data, server.endpoint(),
                         ["--autoplay", "--days", str(a.days - (c[1] if c else 0))])
                note(data)

        # Behind a sign-in portal, then a server with another passphrase, then the right one.
        portal = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Portal)
        threading.Thread(target=portal.serve_forever, daemon=True).start()
        portal_data = os.path.join(root, "portal")
        folders.append(portal_data)
        game.run(portal_data, "http://127.0.0.1:%d/game/zub/" % portal.server_address[1],
                 ["--autoplay", "--days", str(a.days)])
        portal.shutdown()
        behind_portal = len(outbox(portal_data))
        note(portal_data)
        key = os.path.join(root, "wrong-key.json")
        with open(key, "w") as f:
            json.dump({"encryptionKey": "not the game's passphrase"}, f)
        wrong = Server(server_bin, root, os.path.join(root, "wrong.db"), free_port(), key)
        wrong.start()
        for _ in range(2):
            game.run(portal_data, wrong.endpoint(), ["--frames", "600"])
        after_wrong_key = len(outbox(portal_data))
        wrong.stop()
        wrong_stored, _ = stored(wrong.db)

        starts = 0
        for data in folders:
            for _ in range(10):
                if not outbox(data):
                    break
                game.run(data, server.endpoint(), ["--frames", "3000"])
                starts += 1
        server.stop()

        # The checks.
        days, most = stored(server.db)
        if most != 1:
            problems.append("a campaign day is stored %d times" % most)
        for guid, finished in sorted(seen.items()):
            have = sorted(days.get(guid, []))
            if have != list(range(1, len(have) + 1)):
                problems.append("campaign %s: the server has days %s, with a gap" % (guid, have))
            if len(have) < finished or len(have) > finished + 1:
                problems.append("campaign %s: %d days finished, the server has %s" %
                                (guid, finished, have))
        # A new campaign is first saved when its first day ends, after that day's log is sent:
        # a kill in between leaves a day 1 on the server of a campaign that no save holds (the
        # next run starts a new one).
        unsaved = [g for g in days if g not in seen]
        for guid in unsaved:
            if sorted(days[guid]) != [1]:
                problems.append("campaign %s is on the server with days %s but in no save" %
                                (guid, sorted(days[guid])))
        for data in folders:
            if outbox(data):
                problems.append("%s: %d logs still wait" % (data, len(outbox(data))))
            if os.path.isdir(os.path.join(data, "rejected")):
                problems.append("%s: logs were moved to rejected/" % data)
            for f in os.listdir(data) if os.path.isdir(data) else []:
                if ".damaged" in f:
                    problems.append("%s: %s was set aside as damaged" % (data, f))
            if os.path.isdir(data) and game.campaign(data) is None:
                problems.append("%s: the campaign cannot be read" % data)
        if behind_portal != a.days:
            problems.append("behind the portal %d logs waited, not %d" % (behind_portal, a.days))
        if after_wrong_key != a.days or wrong_stored:
            problems.append("the wrong-key server left %d logs waiting and stored %d" %
                            (after_wrong_key, len(wrong_stored)))

        print("day log fault run (seed %d, %.0f s)" % (a.seed, time.time() - began))
        print("  game killed (kill -9):        %d of %d game runs" % (kills, runs))
        print("  server killed and restarted:  %d times" % server.kills)
        print("  campaigns:                    %d, %d finished days in all" %
              (len(seen), sum(seen.values())))
        print("  stored by the server:         %d days, each %s (%d day-1 logs of campaigns "
              "a kill kept from being saved)" %
              (sum(len(d) for d in days.values()), "once" if most == 1 else "%d times" % most,
               len(unsaved)))
        print("  portal: %d requests answered with its page, %d logs kept" %
              (Portal.requests, behind_portal))
        print("  wrong-key server: %d logs kept, %d stored" %
              (after_wrong_key, len(wrong_stored)))
        print("  starts to empty the outboxes: %d" % starts)
        for p in problems:
            print("  PROBLEM: " + p)
        print("  result: " + ("cut short by the time limit" if cut else
                              "every day once, nothing lost" if not problems else "FAILED"))
    finally:
        server.stop()
        if a.keep:
            print("  kept: " + root)
        else:
            shutil.rmtree(root, ignore_errors=True)
    return 1 if problems else 2 if cut else 0


if __name__ == "__main__":
    sys.exit(main())
