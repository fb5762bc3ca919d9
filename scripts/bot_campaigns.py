#!/usr/bin/env python3
"""Lets the play-tester (--autoplay) play long campaigns on many seeds at once and prints a table.

Each seed plays in a fresh data folder:  deadlanes --headless --autoplay --days N --seed S.
The table gives, per seed: how the campaign ended and on which day (N when it lasted), the tools
set down and the items thrown over the campaign, a stall (a screen or a wave that stopped
answering), and whether every day's records agree with the bot's summary. The exit status is
non-zero when a run stalled, broke, or disagrees with its records.

    scripts/bot_campaigns.py                   # seeds 1 to 24, 40 days, 6 at a time
    scripts/bot_campaigns.py --seeds 1-4 --days 10 --jobs 4 --size 1024x768 --keep
"""

import argparse
import collections
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOOL_TYPE = 3  # "itemType" of a tool in the catalogue


def item_files(content):
    """Each item file of the catalogue, in name order, as (catalogue name, text)."""
    folder = os.path.join(content, "Items")
    for file in sorted(os.listdir(folder)):
        if not file.endswith(".json"):
            continue
        with open(os.path.join(folder, file), encoding="utf-8") as f:
            yield file[:-5], f.read()


def kept_by_throw(content, text):
    """Whether the tool of an item file is thrown and picked up again (the phone): its thrown
    object is "pickupable", so a throw leaves it among the owned items."""
    template = re.search(r'"template":\s*"(Tools/\w+)"', text)
    path = template and os.path.join(content, template.group(1) + ".json")
    if not path or not os.path.exists(path):
        return False
    with open(path, encoding="utf-8") as f:
        thrown = re.search(r'"thrownObject":\s*"(Thrown/\w+)"', f.read())
    path = thrown and os.path.join(content, thrown.group(1) + ".json")
    if not path or not os.path.exists(path):
        return False
    with open(path, encoding="utf-8") as f:
        return re.search(r'"pickupable":\s*true', f.read()) is not None


def catalogue(content):
    """Catalogue name -> (item type, units a purchase adds, whether a throw keeps it)."""
    items = {}
    for name, text in item_files(content):
        kind = re.search(r'"itemType":\s*(\d+)', text)
        quantity = re.search(r'"quantity":\s*(\d+)', text)
        items[name] = (int(kind.group(1)) if kind else -1,
                       int(quantity.group(1)) if quantity else 1,
                       kept_by_throw(content, text))
    return items


def record(binary, data, name):
    """The saved record as the game itself prints it, or None when there is none."""
    run = subprocess.run([binary, "save", "show", name, "--data-dir", data],
                         capture_output=True, text=True, check=False)
    if run.returncode != 0:
        return None
    try:
        return json.loads(run.stdout)
    except json.JSONDecodeError:
        return None


def check(summary, campaign, player, items, start_tools, days):
    """What in the records does not agree with the summary; empty when all does."""
    problems = []
    played = summary.get("days", [])
    if not played:
        return ["no day was played"]
    for i, day in enumerate(played):
        if day["day"] != i + 1:
            problems.append(f"day {i + 1} is recorded as day {day['day']}")
        last = i == len(played) - 1
        if not last and day["result"] != "finished":
            problems.append(f"day {day['day']} ended '{day['result']}' yet the next was played")
        low, start, end = day["healthLowest"], day["healthStart"], day["healthEnd"]
        if low > min(start, end) + 1e-3:
            problems.append(f"day {day['day']}: lowest health {low} above start {start} or end {end}")
        if day["result"] == "gameover" and end != 0:
            problems.append(f"day {day['day']}: lost with health {end} at the end")
        if day["dayGameSeconds"] <= 0:
            problems.append(f"day {day['day']}: no game time")
    if sum(d["dayGameSeconds"] for d in played) > summary["gameSeconds"] + 1:
        problems.append("the days took more game time than the run")

    last = played[-1]
    if summary["result"] not in ("finished", "gameover"):
        # Stopped inside a day (a stall): that day was never booked, so the saved records are
        # those of the day before; the bot checked those itself when it left that day's shop.
        return problems
    if summary["result"] == "gameover":
        # The lost campaign is deleted; the player keeps the day reached.
        if campaign is not None and campaign.get("day", 1) != 1:
            problems.append(f"the lost campaign is still saved at day {campaign.get('day')}")
        if player is None or player.get("reachedDay", 0) < last["day"]:
            problems.append("the player record does not keep the day reached")
        return problems
    if campaign is None:
        return problems + ["no campaign record after a finished run"]
    if campaign["day"] != last["day"] + 1:
        problems.append(f"the record is at day {campaign['day']}, the summary ends on {last['day']}")
    if campaign["balance"] != last["balance"]:
        problems.append(f"balance {campaign['balance']} saved, {last['balance']} in the summary")
    if player is not None and player.get("gold") != last["gold"]:
        problems.append(f"gold {player.get('gold')} saved, {last['gold']} in the summary")
    # Every tool unit: what the campaign began with, plus the shop's, less what left the bar.
    expected = collections.Counter(start_tools)
    for day in played:
        for name in day["bought"]:
            kind, quantity, _ = items.get(name, (-1, 1, False))
            if kind == TOOL_TYPE:
                expected[name] += quantity
        for name, n in day["placed"].items():
            expected[name] -= n
        for name, n in day["thrown"].items():
            if not items.get(name, (-1, 1, False))[2]:  # a phone thrown is picked up again
                expected[name] -= n
        for name, n in day.get("recycled", {}).get("tools", {}).items():
            expected[name] += n
    owned = collections.Counter(n for n in campaign["availableItems"]
                                if items.get(n, (-1, 1, False))[0] == TOOL_TYPE)
    for name in sorted(set(expected) | set(owned)):
        if expected[name] != owned[name]:
            problems.append(f"{owned[name]} {name} owned, {expected[name]} by the summary")
    return problems


def play(binary, seed, days, size, items, keep, summaries=None):
    data = tempfile.mkdtemp(prefix=f"deadlanes-bot-seed{seed}-")
    summary_file = os.path.join(data, "summary.json")
    started = time.monotonic()
    try:
        run = subprocess.run(
            [binary, "--headless", "--autoplay", "--days", str(days), "--seed", str(seed),
             "--data-dir", data, "--summary", summary_file] + size,
            capture_output=True, text=True, check=False, timeout=3600)
        code, err = run.returncode, run.stderr
    except subprocess.TimeoutExpired:
        code, err = -1, "the run took longer than an hour and was stopped"
    row = {"seed": seed, "code": code, "wall": time.monotonic() - started, "data": data}
    try:
        with open(summary_file, encoding="utf-8") as f:
            summary = json.load(f)
    except (OSError, json.JSONDecodeError):
        summary = None
    if summary is not None and summaries:
        shutil.copyfile(summary_file, os.path.join(summaries, f"seed{seed}.json"))
    if summary is None:
        row.update(result="no summary", day=0, placed={}, thrown={},
                   stall=err.strip().splitlines()[-1] if err.strip() else f"exit {code}",
                   problems=["no summary written"])
    else:
        placed, thrown = collections.Counter(), collections.Counter()
        for d in summary["days"]:
            placed.update(d["placed"])
            thrown.update(d["thrown"])
        campaign = record(binary, data, "Campaign")
        player = record(binary, data, "Player")
        # A fresh campaign owns the record's default tools (a Roadblock and a Grenade).
        start_tools = collections.Counter({"Roadblock": 1, "Grenade": 1})
        problems = check(summary, campaign, player, items, start_tools, days)
        if summary["result"] not in ("finished", "gameover", "stuck"):
            problems.insert(0, f"{summary['result']}: {summary.get('failure', '')}")
        last = summary["days"][-1]["day"] if summary["days"] else 0
        row.update(result=summary["result"], day=last, placed=dict(placed), thrown=dict(thrown),
                   stall=summary.get("failure", "") if summary["result"] == "stuck" else "",
                   problems=problems)
    if not keep and not row["problems"] and not row["stall"]:
        shutil.rmtree(data, ignore_errors=True)
    return row


def names(counts):
    return ", ".join(f"{k} {v}" for k, v in sorted(counts.items())) or "-"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default=os.path.join(ROOT, "build/release/deadlanes"))
    parser.add_argument("--content", default=os.environ.get("DEADLANES_CONTENT_DIR",
                                                            os.path.join(ROOT, "content")))
    parser.add_argument("--days", type=int, default=40)
    parser.add_argument("--seeds", default="1-24", help="a range 'A-B' or a list '1,5,9'")
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--keep", action="store_true", help="keep every data folder")
    parser.add_argument("--summaries", help="keep each seed's summary as DIR/seedN.json "
                        "(for scripts/campaign_chart.py)")
    parser.add_argument("--size", default="", help="the screen the bot plays on, WIDTHxHEIGHT")
    args = parser.parse_args()
    if not os.access(args.binary, os.X_OK):
        sys.exit(f"bot_campaigns: no game binary at {args.binary}; build it first "
                 "(cmake --build --preset release) or pass --binary")
    if "-" in args.seeds:
        a, b = args.seeds.split("-", 1)
        seeds = list(range(int(a), int(b) + 1))
    else:
        seeds = [int(s) for s in args.seeds.split(",")]
    items = catalogue(args.content)
    if args.summaries:
        os.makedirs(args.summaries, exist_ok=True)
    size = []
    if args.size:
        match = re.fullmatch(r"(\d+)x(\d+)", args.size)
        if not match:
            sys.exit(f"bot_campaigns: --size {args.size!r} is not WIDTHxHEIGHT (e.g. 1024x768)")
        size = ["--width", match.group(1), "--height", match.group(2)]

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        rows = list(pool.map(lambda s: play(args.binary, s, args.days, size, items, args.keep,
                                           args.summaries),
                             seeds))

    print(f"{'seed':>4}  {'ended':<9} {'day':>3}  {'wall s':>6}  {'placed':>6}  {'thrown':>6}  "
          f"records  tools set down / items thrown")
    for r in rows:
        ended = r["result"] if r["result"] != "finished" else f"day {args.days}"
        print(f"{r['seed']:>4}  {ended:<9} {r['day']:>3}  {r['wall']:>6.1f}  "
              f"{sum(r['placed'].values()):>6}  {sum(r['thrown'].values()):>6}  "
              f"{'agree' if not r['problems'] else 'DIFFER':<7}  "
              f"{names(r['placed'])} / {names(r['thrown'])}")
    stalls = [r for r in rows if r["result"] == "stuck"]
    bad = [r for r in rows if r["problems"]]
    for r in stalls:
        print(f"seed {r['seed']} stalled on day {r['day']}: {r['stall']} "
              f"(data folder kept: {r['data']})")
    for r in bad:
        for p in r["problems"]:
            print(f"seed {r['seed']}: {p} (data folder kept: {r['data']})")
    lost = [r["day"] for r in rows if r["result"] == "gameover"]
    lasted = sum(1 for r in rows if r["result"] == "finished")
    print(f"{len(rows)} campaigns: {lasted} lasted {args.days} days, "
          f"{len(lost)} lost (days {min(lost) if lost else '-'} to {max(lost) if lost else '-'}), "
          f"{len(stalls)} stalled, {len(bad)} with problems")
    return 1 if bad or stalls else 0


if __name__ == "__main__":
    sys.exit(main())
