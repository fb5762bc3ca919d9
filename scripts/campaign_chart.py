#!/usr/bin/env python3
"""Charts how hard the campaign is, day by day, from the play-tester's summaries.

Reads the summaries that `deadlanes --autoplay --summary FILE` writes (one per seed; the
campaign script keeps them with `scripts/bot_campaigns.py --summaries DIR`) and draws, against
the day: the lowest health of the day, the day's income, the kills and the runs still alive.
Each series is the median over the runs that played that day, with a band from the 10th to the
90th percentile. Up to two sets of runs are drawn over each other (--before and --after), so a
change of the content shows as two curves. It also prints, per set, the table of the aims:

    damaged days    days from day 3 on which the lowest health fell below the day's start
    first loss      the earliest day lost
    median loss     the median day the runs ended (a run that lasted counts as after its end)
    worst day       the largest share of the runs alive on a day that lost that day
    best weapon     runs that bought the dearest weapon of the catalogue by day 25
    campaign money  the whole campaign's income, lowest to highest run

    scripts/bot_campaigns.py --seeds 1-24 --days 40 --summaries /tmp/after
    scripts/campaign_chart.py --before /tmp/before --after /tmp/after --out chart.svg

Only the standard library; the chart is an SVG file.
"""

import argparse
import glob
import json
import os
import re
import statistics
import sys

from bot_campaigns import item_files

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WEAPON_TYPE = 0  # "itemType" of a gun in the catalogue
BEST_BY_DAY = 25


def load_runs(folder):
    files = sorted(glob.glob(os.path.join(folder, "*.json")))
    if not files:
        sys.exit(f"campaign_chart: no summary (*.json) in {folder}; write them with "
                 "scripts/bot_campaigns.py --summaries DIR")
    runs = []
    for f in files:
        try:
            with open(f, encoding="utf-8") as h:
                summary = json.load(h)
        except (OSError, json.JSONDecodeError) as e:
            sys.exit(f"campaign_chart: {f} is not a readable summary ({e}); run that seed again")
        if not isinstance(summary.get("days"), list):
            sys.exit(f"campaign_chart: {f} has no 'days' list; is it an autoplay summary?")
        runs.append(summary)
    return runs


def dearest_weapon(content):
    """The catalogue's most expensive gun that the shop lists."""
    best, best_cost = None, -1
    folder = os.path.join(content, "Items")
    for name, text in item_files(content):
        # The item's own block comes first in the file; a derived item may leave out its type.
        kind = re.search(r'"itemType":\s*(\d+)', text)
        cost = re.search(r'"cost":\s*(\d+)', text)
        hidden = re.search(r'"showable":\s*false', text)
        if not cost or hidden:
            continue
        extends = re.search(r'"extends":\s*"Items/([^"]+)"', text)
        if not kind and extends:
            with open(os.path.join(folder, extends.group(1) + ".json"), encoding="utf-8") as f:
                kind = re.search(r'"itemType":\s*(\d+)', f.read())
        if kind and int(kind.group(1)) == WEAPON_TYPE and int(cost.group(1)) > best_cost:
            best, best_cost = name, int(cost.group(1))
    return best, best_cost


def percentile(values, p):
    values = sorted(values)
    if not values:
        return None
    k = (len(values) - 1) * p
    lo, hi = int(k), min(int(k) + 1, len(values) - 1)
    return values[lo] + (values[hi] - values[lo]) * (k - lo)


def per_day(runs, days):
    """Per day: the list of each series' values over the runs that played it."""
    out = {"health": {}, "income": {}, "kills": {}, "alive": {}, "lost": {}}
    for d in range(1, days + 1):
        played = [r["days"][d - 1] for r in runs if len(r["days"]) >= d]
        out["alive"][d] = len(played)
        out["lost"][d] = sum(1 for p in played if p["result"] == "gameover")
        out["health"][d] = [max(p["healthLowest"], 0.0) for p in played]
        out["kills"][d] = [p["kills"] for p in played]
        out["income"][d] = [p["income"] for p in played if p["result"] == "finished"
                            and p["income"] >= 0]
    return out


def aims(runs, best):
    damaged = total = 0
    for r in runs:
        for d in r["days"]:
            if d["day"] >= 3:
                total += 1
                if d["healthLowest"] < d["healthStart"] - 0.01:
                    damaged += 1
    losses = [r["days"][-1]["day"] for r in runs if r["result"] == "gameover" and r["days"]]
    ends = sorted(r["days"][-1]["day"] + (0 if r["result"] == "gameover" else 1)
                  for r in runs if r["days"])
    days = max(len(r["days"]) for r in runs)
    table = per_day(runs, days)
    def worst_share(least_alive):
        worst, worst_day = 0.0, None
        for d in range(1, days + 1):
            alive = table["alive"][d]
            if alive >= least_alive and table["lost"][d] / alive > worst:
                worst, worst_day = table["lost"][d] / alive, d
        if worst_day is None:
            return "no loss"
        return (f"{100 * worst:.0f} % on day {worst_day} "
                f"({table['lost'][worst_day]} of {table['alive'][worst_day]})")
    bought_best = 0
    for r in runs:
        if any(best in d["bought"] for d in r["days"] if d["day"] <= BEST_BY_DAY):
            bought_best += 1
    money = [sum(max(d["income"], 0) for d in r["days"]) for r in runs]
    return {
        "runs": len(runs),
        "damaged": f"{damaged}/{total} ({100 * damaged / max(total, 1):.0f} %)",
        "first loss": str(min(losses)) if losses else "none",
        "median loss": (f"{statistics.median(ends):g}" +
                        ("" if len(losses) * 2 > len(runs) else " (most lasted)")),
        "worst day": worst_share(1),
        "worst day, 6+ alive": worst_share(6),
        "best weapon": f"{bought_best}/{len(runs)} bought {best} by day {BEST_BY_DAY}",
        "campaign money": f"${min(money):,}–${max(money):,} (median ${statistics.median(money):,.0f})",
        "losses": ", ".join(str(x) for x in sorted(losses)) or "-",
    }


# ---- the SVG ------------------------------------------------------------------------------

PANELS = [("health", "lowest health of the day"), ("income", "income of the day ($)"),
          ("kills", "kills of the day"), ("alive", "runs alive at the day's start")]
COLOURS = {"before": "#d9822b", "after": "#2b6cd9"}
W, PANEL_H, LEFT, RIGHT, TOP, GAP = 900, 190, 70, 20, 40, 46


def nice_max(v):
    """The smallest of 1, 2, 2.5 or 5 times a power of ten that is at least v."""
    if v <= 0:
        return 1
    power = 1
    while power * 10 < v:
        power *= 10
    while power > v:
        power /= 10
    for m in (1, 2, 2.5, 5, 10):
        if m * power >= v:
            return m * power
    return 10 * power


def chart(sets, days, path):
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" '
           f'height="{TOP + len(PANELS) * (PANEL_H + GAP) + 10}" font-family="sans-serif" '
           'font-size="12">', '<rect width="100%" height="100%" fill="white"/>']
    x0, x1 = LEFT, W - RIGHT

    def sx(d):
        return x0 + (x1 - x0) * (d - 1) / max(days - 1, 1)

    legend = "  ".join(f'<tspan fill="{COLOURS[n]}">■ {n} ({len(r)} runs)</tspan>'
                       for n, r in sets.items())
    out.append(f'<text x="{LEFT}" y="22" font-size="14">Campaign by day: median over the runs '
               f'alive, band 10th–90th percentile   {legend}</text>')
    tables = {name: per_day(runs, days) for name, runs in sets.items()}
    for i, (key, title) in enumerate(PANELS):
        top = TOP + i * (PANEL_H + GAP) + 16
        bottom = top + PANEL_H
        series = {}
        for name, t in tables.items():
            pts = []
            for d in range(1, days + 1):
                if key == "alive":
                    v = t["alive"][d]
                    pts.append((d, v, v, v))
                elif t[key][d]:
                    vals = t[key][d]
                    pts.append((d, percentile(vals, 0.1), statistics.median(vals),
                                percentile(vals, 0.9)))
            series[name] = pts
        top_value = nice_max(max([p[3] for s in series.values() for p in s] + [1]))
        if key == "alive":  # whole runs on every grid line
            top_value = -(-max([p[3] for s in series.values() for p in s] + [4]) // 4) * 4

        def sy(v):
            return bottom - PANEL_H * v / top_value

        out.append(f'<text x="{LEFT}" y="{top - 6}" font-size="13">{title}</text>')
        out.append(f'<rect x="{x0}" y="{top}" width="{x1 - x0}" height="{PANEL_H}" '
                   'fill="none" stroke="#999"/>')
        for k in range(5):
            v = top_value * k / 4
            y = sy(v)
            out.append(f'<line x1="{x0}" y1="{y:.1f}" x2="{x1}" y2="{y:.1f}" stroke="#eee"/>')
            out.append(f'<text x="{x0 - 6}" y="{y + 4:.1f}" text-anchor="end">{v:,.0f}</text>')
        for d in range(1, days + 1):
            if d == 1 or d % 5 == 0:
                out.append(f'<text x="{sx(d):.1f}" y="{bottom + 15}" text-anchor="middle">'
                           f'{d}</text>')
                out.append(f'<line x1="{sx(d):.1f}" y1="{top}" x2="{sx(d):.1f}" '
                           f'y2="{bottom}" stroke="#f2f2f2"/>')
        for name, pts in series.items():
            if not pts:
                continue
            c = COLOURS[name]
            if key != "alive":
                band = ([f"{sx(d):.1f},{sy(lo):.1f}" for d, lo, _, _ in pts] +
                        [f"{sx(d):.1f},{sy(hi):.1f}" for d, _, _, hi in reversed(pts)])
                out.append(f'<polygon points="{" ".join(band)}" fill="{c}" '
                           'fill-opacity="0.15" stroke="none"/>')
            line = " ".join(f"{sx(d):.1f},{sy(m):.1f}" for d, _, m, _ in pts)
            out.append(f'<polyline points="{line}" fill="none" stroke="{c}" stroke-width="2"/>')
    out.append(f'<text x="{(x0 + x1) / 2}" y="{TOP + len(PANELS) * (PANEL_H + GAP) + 2}" '
               'text-anchor="middle">day</text>')
    out.append("</svg>")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--before", help="folder of summaries before the change")
    parser.add_argument("--after", help="folder of summaries after the change")
    parser.add_argument("--out", help="the SVG chart to write")
    parser.add_argument("--days", type=int, default=0,
                        help="the days the chart spans (default: the longest run)")
    parser.add_argument("--content", default=os.environ.get("DEADLANES_CONTENT_DIR",
                                                            os.path.join(ROOT, "content")),
                        help="the content whose catalogue names the dearest weapon")
    args = parser.parse_args()
    sets = {n: load_runs(f) for n, f in (("before", args.before), ("after", args.after)) if f}
    if not sets:
        parser.error("give --before, --after or both")
    best, cost = dearest_weapon(args.content)
    if best is None:
        sys.exit(f"campaign_chart: no gun with a price in {args.content}/Items")
    rows = {n: aims(r, best) for n, r in sets.items()}
    keys = list(next(iter(rows.values())).keys())
    print(f"dearest weapon: {best} (${cost:,})")
    print("| aim | " + " | ".join(rows) + " |")
    print("|---|" + "---|" * len(rows))
    for k in keys:
        print(f"| {k} | " + " | ".join(str(rows[n][k]) for n in rows) + " |")
    if args.out:
        days = args.days or max(len(r["days"]) for runs in sets.values() for r in runs)
        chart(sets, days, args.out)
        print(f"chart: {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
