#!/usr/bin/python3
"""The balance lab: plays many seeded autoplay runs of the real game, headless, and reports.

Each job is one run of `ragbrawl --headless --autoplay` for a fight mode, a bot style and a seed.
The jobs run in a pool of processes (one per core by default). Every fight becomes one JSON line
(fights.jsonl); the report is a Markdown page (index.md) with PNG plots beside it: the win rate
per band of four levels for each mode and bot, the fight lengths, and the coins and upgrades
over the fights of a run.
"""

import argparse
import concurrent.futures
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from collections import defaultdict
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
MODES = ("ragdoll", "angle", "ninja", "all")
BOTS = ("player", "buyer", "idle", "random", "rusher")
BAND = 4  # levels per band: every fourth win brings the next opponent and arena

EPILOG = """\
examples:
  scripts/balance.py --modes all --bots player,buyer,idle --seeds 30 --fights 60
  scripts/balance.py --modes ninja --bots player --seeds 4 --fights 10 --out /tmp/lab
  scripts/balance.py --report-from docs/balance/fights.jsonl --out /tmp/lab-again

a sweep across machines with GNU parallel, each machine with a built checkout at ~/ragbrawl and
its fights written here (":" is this machine, 16/ plays 16 runs at once on that one):
  scripts/balance.py --modes all --bots player,buyer,idle --seeds 300 --fights 60 \
      --print-jobs > jobs.txt
  parallel --sshlogin 16/alice,16/bob,: -a jobs.txt \
      'cd ~/ragbrawl && /usr/bin/python3 scripts/balance.py --job {} --results - --quiet' \
      > fights.jsonl
  scripts/balance.py --report-from fights.jsonl --out docs/balance
"""


# ---------------------------------------------------------------------------------------------
# Jobs


def job_line(job):
    return f"{job['mode']} {job['bot']} {job['seed']} {job['fights']}"


def parse_job(line):
    """A job line: MODE BOT SEED FIGHTS, separated by blanks."""
    parts = line.split()
    if len(parts) != 4 or parts[0] not in MODES or parts[1] not in BOTS:
        raise ValueError(f"not a job line (MODE BOT SEED FIGHTS): {line.strip()!r}")
    seed, fights = int(parts[2]), int(parts[3])
    if fights < 1:
        raise ValueError(f"a job plays 1 fight or more: {line.strip()!r}")
    return {"mode": parts[0], "bot": parts[1], "seed": seed, "fights": fights}


def grid(modes, bots, seeds, fights, first_seed=1):
    """Seed by seed, every mode and bot: slow and fast runs come mixed, so the time left that the
    progress bar tells from the jobs done holds from the start."""
    return [{"mode": m, "bot": b, "seed": s, "fights": fights}
            for s in range(first_seed, first_seed + seeds) for m in modes for b in bots]


# ---------------------------------------------------------------------------------------------
# Fight lines


def parse_fight_line(line, job):
    """One of the game's fight lines as a JSON-ready record, or None for any other line.

    The line is `key=value` fields: fight, level, mode, outcome, seconds, coins, bot,
    player_health, decided, upgrades (health/damage/earning levels), fighter (in use) and
    fighters (unlocked).
    """
    if not line.startswith("fight="):
        return None
    fields = dict(part.split("=", 1) for part in line.split() if "=" in part)
    health = fields.get("player_health", "none")
    record = {
        "run": job["mode"],
        "mode": fields["mode"],
        "bot": fields.get("bot", job["bot"]),
        "seed": job["seed"],
        "fight": int(fields["fight"]),
        "level": int(fields["level"]),
        "outcome": fields["outcome"],
        "seconds": float(fields["seconds"]),
        "coins": int(fields["coins"]),
        "player_health": None if health == "none" else float(health),
        "decided": fields.get("decided", "unseen"),
    }
    if "upgrades" in fields:
        levels = [int(x) for x in fields["upgrades"].split("/")]
        record["upgrade_levels"] = dict(zip(("health", "damage", "earning"), levels))
        record["upgrades_bought"] = sum(levels) - len(levels)
    if "fighter" in fields:
        record["fighter"] = int(fields["fighter"])
    if "fighters" in fields:
        record["fighters_unlocked"] = int(fields["fighters"])
    return record


def run_job(job, binary, timeout):
    """Plays one job; returns (fight records, error text or None)."""
    data = tempfile.mkdtemp(prefix="ragbrawl-balance-")
    try:
        cmd = [str(binary), "--headless", "--autoplay", "--bot", job["bot"], "--fights", str(job["fights"]),
               "--seed", str(job["seed"]), "--mode", job["mode"], "--data-dir", data]
        try:
            done = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout)
        except subprocess.TimeoutExpired as e:
            out = e.stdout.decode() if isinstance(e.stdout, bytes) else (e.stdout or "")
            return [r for r in map(lambda l: parse_fight_line(l, job), out.splitlines()) if r], \
                f"timed out after {timeout} s"
        records = [r for r in (parse_fight_line(l, job) for l in done.stdout.splitlines()) if r]
        error = None
        if done.returncode != 0:
            tail = done.stderr.strip().splitlines()[-1:] or [""]
            error = f"exit {done.returncode}: {tail[0]}"
        elif len(records) != job["fights"]:
            error = f"{len(records)} fight lines of {job['fights']}"
        return records, error
    finally:
        shutil.rmtree(data, ignore_errors=True)


class Progress:
    """A bar with the jobs done, the fights seen and an estimate of the time left, on stderr."""

    def __init__(self, total, quiet):
        self.total, self.quiet, self.done, self.fights = total, quiet, 0, 0
        self.start = time.monotonic()
        self.tty = sys.stderr.isatty()
        self.last = -1.0

    def step(self, fights):
        self.done += 1
        self.fights += fights
        now = time.monotonic()
        if self.quiet or (not self.tty and now - self.last < 5 and self.done < self.total):
            return
        self.last = now
        elapsed = now - self.start
        left = elapsed / self.done * (self.total - self.done)
        width = 30
        filled = int(width * self.done / self.total)
        bar = "#" * filled + "." * (width - filled)
        text = (f"[{bar}] {self.done}/{self.total} jobs, {self.fights} fights, "
                f"{clock(elapsed)} elapsed, ~{clock(left)} left")
        sys.stderr.write(("\r" + text) if self.tty else (text + "\n"))
        if self.tty and self.done == self.total:
            sys.stderr.write("\n")
        sys.stderr.flush()


def clock(seconds):
    seconds = int(round(seconds))
    return f"{seconds // 3600}:{seconds // 60 % 60:02d}:{seconds % 60:02d}" if seconds >= 3600 \
        else f"{seconds // 60}:{seconds % 60:02d}"


def run_jobs(jobs, binary, workers, results, quiet, timeout):
    """Runs the jobs in a pool; writes every fight as a JSON line to `results` as jobs finish.
    Returns the records, in job order, and the failed jobs with their errors."""
    progress = Progress(len(jobs), quiet)
    by_job = [None] * len(jobs)
    failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        futures = {pool.submit(run_job, job, binary, timeout): i for i, job in enumerate(jobs)}
        for future in concurrent.futures.as_completed(futures):
            i = futures[future]
            records, error = future.result()
            by_job[i] = records
            for r in records:
                results.write(json.dumps(r, sort_keys=True) + "\n")
            results.flush()
            if error:
                failures.append((jobs[i], error))
                if not quiet:
                    sys.stderr.write(f"\njob '{job_line(jobs[i])}' failed: {error}\n")
            progress.step(len(records))
    return [r for records in by_job for r in records], failures


# ---------------------------------------------------------------------------------------------
# Summary


def group_label(record):
    """The mode a fight is counted under: its own, or its run's and its own in a mixed run."""
    return record["mode"] if record["run"] == record["mode"] else f"{record['run']}/{record['mode']}"


def band_label(band):
    return f"{band * BAND}-{band * BAND + BAND - 1}"


def summarize(records, prices=None):
    """Per mode and bot: fights, wins, the win rate per band of levels, fight lengths, the
    decisions, and the mean coins, upgrades and fighters after each fight of a run; with the prices,
    what each bot saves against the next upgrade."""
    groups = defaultdict(list)
    for r in records:
        groups[(group_label(r), r["bot"])].append(r)
    runs = defaultdict(list)  # the fights of each run, in order: coins and upgrades over time
    for r in records:
        runs[(r["run"], r["bot"], r["seed"])].append(r)
    out = {"fights": len(records), "groups": [], "runs": []}
    for (label, bot), rs in sorted(groups.items()):
        bands = defaultdict(lambda: [0, 0])
        for r in rs:
            b = bands[r["level"] // BAND]
            b[0] += r["outcome"] == "win"
            b[1] += 1
        decided = defaultdict(int)
        for r in rs:
            decided[decision_kind(r["decided"])] += 1
        seconds = sorted(r["seconds"] for r in rs)
        wins = sum(r["outcome"] == "win" for r in rs)
        health = [r["player_health"] for r in rs if r["player_health"] is not None and r["outcome"] == "win"]
        out["groups"].append({
            "mode": label, "bot": bot, "fights": len(rs), "wins": wins, "win_rate": wins / len(rs),
            "bands": [{"levels": band_label(k), "fights": v[1], "wins": v[0], "win_rate": v[0] / v[1]}
                      for k, v in sorted(bands.items())],
            "seconds_median": statistics.median(seconds), "seconds_mean": statistics.fmean(seconds),
            "seconds": seconds,
            "health_left_on_wins": statistics.fmean(health) if health else None,
            "decided": dict(sorted(decided.items(), key=lambda kv: -kv[1])),
        })
    for (run, bot), series in sorted(series_by_run(runs).items()):
        out["runs"].append({"run": run, "bot": bot, **series})
    out["savings"] = savings(runs, prices) if prices else []
    return out


# What each run mode's menu sells before a fight: the ninja and pose menus sell earning alone, the
# fist menu and the mixed game's menus all three.
SOLD = {"ragdoll": ("health", "damage", "earning"), "all": ("health", "damage", "earning"),
        "angle": ("earning",), "ninja": ("earning",)}
SHOP = ROOT / "assets" / "shop.json"


def read_prices(path=SHOP):
    """The shipped upgrade and fighter prices, or None when the file cannot be read."""
    try:
        doc = json.loads(Path(path).read_text())
        return {"upgrades": [int(x) for x in doc["upgradePrices"]], "fighters": [int(x) for x in doc["fighterPrices"]]}
    except (OSError, ValueError, KeyError, TypeError):
        return None


def savings(runs, prices):
    """Per run mode and bot, the coins a bot carries into a fight against the price of the next upgrade
    its menu sells (after what it bought before the fight), and the fight after which the first upgrade
    became affordable, in the slowest run."""
    up, fighters = prices["upgrades"], prices["fighters"]
    acc = defaultdict(lambda: {"ratios": [], "first_affordable": 0})
    for (run, bot, _seed), rs in runs.items():
        rs = sorted(rs, key=lambda r: r["fight"])
        if not rs or "upgrade_levels" not in rs[0]:
            continue
        a = acc[(run, bot)]
        first = next((r["fight"] for r in rs if r["coins"] >= up[0]), None)
        a["first_affordable"] = max(a["first_affordable"], first if first is not None else rs[-1]["fight"] + 1)
        for prev, r in zip(rs, rs[1:]):
            spent = sum(up[level - 1] for k in ("health", "damage", "earning")
                        for level in range(prev["upgrade_levels"][k], r["upgrade_levels"][k]) if level - 1 < len(up))
            spent += sum(fighters[i] for i in range(prev.get("fighters_unlocked", 1), r.get("fighters_unlocked", 1))
                         if i < len(fighters))
            nexts = [up[r["upgrade_levels"][k] - 1] for k in SOLD.get(run, SOLD["ragdoll"])
                     if r["upgrade_levels"][k] - 1 < len(up)]
            if nexts:
                a["ratios"].append((prev["coins"] - spent) / min(nexts))
    out = []
    for (run, bot), a in sorted(acc.items()):
        xs = a["ratios"]
        out.append({"run": run, "bot": bot, "fights": len(xs), "max": max(xs, default=0.0),
                    "median": statistics.median(xs) if xs else 0.0, "above_twice": sum(x > 2 for x in xs),
                    "first_affordable": a["first_affordable"]})
    return out


def decision_kind(decided):
    """What decided a fight, without the ninja fight's count: 'weapon>Chest', 'none', 'ko', 'cuts'."""
    return "cuts" if decided.startswith("cuts:") else decided


def series_by_run(runs):
    """Mean coins, upgrades bought, fighters bought and level after fight n of a run, per run mode
    and bot."""
    acc = defaultdict(lambda: defaultdict(lambda: [0.0, 0.0, 0.0, 0.0, 0]))
    for (run, bot, _seed), rs in runs.items():
        for r in sorted(rs, key=lambda r: r["fight"]):
            a = acc[(run, bot)][r["fight"]]
            a[0] += r["coins"]
            a[1] += r.get("upgrades_bought", 0)
            a[2] += r["level"] + (r["outcome"] == "win")
            a[3] += r.get("fighters_unlocked", 1) - 1
            a[4] += 1
    out = {}
    for key, by_fight in acc.items():
        fights = sorted(by_fight)
        out[key] = {
            "fight": fights,
            "coins": [by_fight[f][0] / by_fight[f][4] for f in fights],
            "upgrades": [by_fight[f][1] / by_fight[f][4] for f in fights],
            "level": [by_fight[f][2] / by_fight[f][4] for f in fights],
            "fighters": [by_fight[f][3] / by_fight[f][4] for f in fights],
            "runs": [by_fight[f][4] for f in fights],
        }
    return out


# ---------------------------------------------------------------------------------------------
# Report


def plot(summary, out):
    """The PNG plots; returns their file names with a caption each."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    made = []
    groups = summary["groups"]
    labels = sorted({g["mode"] for g in groups})

    def grid_of(n):
        cols = min(n, 3)
        rows = (n + cols - 1) // cols
        fig, axes = plt.subplots(rows, cols, figsize=(5 * cols, 3.6 * rows), squeeze=False)
        for ax in axes.flat[n:]:
            ax.set_visible(False)
        return fig, list(axes.flat)

    fig, axes = grid_of(len(labels))
    for ax, label in zip(axes, labels):
        for g in (g for g in groups if g["mode"] == label):
            # Numbers, not labels, so that bands a bot never reached leave a gap in place.
            xs = [int(b["levels"].split("-")[0]) for b in g["bands"]]
            ax.plot(xs, [b["win_rate"] for b in g["bands"]], marker="o", label=g["bot"])
        ax.set_title(label)
        ax.set_xlabel(f"level (bands of {BAND}, by their first level)")
        ax.set_ylabel("win rate")
        ax.set_ylim(-0.05, 1.05)
        ax.grid(alpha=0.3)
        ax.legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(out / "win_rate.png", dpi=90)
    plt.close(fig)
    made.append(("win_rate.png", "Win rate per band of four levels"))

    fig, ax = plt.subplots(figsize=(max(6, 1.2 * len(groups)), 4))
    ax.boxplot([g["seconds"] for g in groups], showfliers=False)
    ax.set_xticks(range(1, len(groups) + 1), [f"{g['mode']}\n{g['bot']}" for g in groups], fontsize=7)
    ax.set_ylabel("game seconds per fight")
    ax.grid(alpha=0.3, axis="y")
    fig.tight_layout()
    fig.savefig(out / "fight_length.png", dpi=90)
    plt.close(fig)
    made.append(("fight_length.png", "Fight length by mode and bot (game seconds; boxes: quartiles)"))

    runs = summary["runs"]
    run_modes = sorted({r["run"] for r in runs})
    for key, ylabel, name, caption in (
            ("coins", "coins", "coins.png", "Mean coin balance after each fight of a run"),
            ("upgrades", "upgrades bought", "upgrades.png", "Mean upgrades bought after each fight of a run"),
            ("fighters", "fighters bought", "fighters.png", "Mean fighters bought after each fight of a run"),
            ("level", "level", "level.png", "Mean level reached after each fight of a run")):
        fig, axes = grid_of(len(run_modes))
        for ax, mode in zip(axes, run_modes):
            for r in (r for r in runs if r["run"] == mode):
                ax.plot(r["fight"], r[key], label=r["bot"])
            ax.set_title(f"--mode {mode}")
            ax.set_xlabel("fight")
            ax.set_ylabel(ylabel)
            ax.grid(alpha=0.3)
            ax.legend(fontsize=8)
        fig.tight_layout()
        fig.savefig(out / name, dpi=90)
        plt.close(fig)
        made.append((name, caption))
    return made


def markdown(summary, plots, meta):
    lines = ["# Balance lab", ""]
    lines.append(f"{summary['fights']} fights: {meta}.")
    lines.append("")
    lines.append("| mode | bot | fights | wins | win rate | median s | mean s | health left on wins "
                 "| decided (top 3) |")
    lines.append("|---|---|---|---|---|---|---|---|---|")
    for g in summary["groups"]:
        top = ", ".join(f"{k} {v}" for k, v in list(g["decided"].items())[:3])
        health = "" if g["health_left_on_wins"] is None else f"{g['health_left_on_wins']:.0f}"
        lines.append(f"| {g['mode']} | {g['bot']} | {g['fights']} | {g['wins']} | {g['win_rate']:.0%} | "
                     f"{g['seconds_median']:.1f} | {g['seconds_mean']:.1f} | {health} | {top} |")
    lines.append("")
    bands = sorted({b["levels"] for g in summary["groups"] for b in g["bands"]}, key=lambda s: int(s.split("-")[0]))
    lines.append("Win rate per band of levels (fights in brackets):")
    lines.append("")
    lines.append("| mode | bot | " + " | ".join(bands) + " |")
    lines.append("|---|---|" + "---|" * len(bands))
    for g in summary["groups"]:
        cells = {b["levels"]: f"{b['win_rate']:.0%} ({b['fights']})" for b in g["bands"]}
        lines.append(f"| {g['mode']} | {g['bot']} | " + " | ".join(cells.get(b, "") for b in bands) + " |")
    lines.append("")
    if summary.get("savings"):
        lines.append("Coins carried into a fight against the price of the next upgrade its menu sells, and the "
                     "fight after which the first upgrade was affordable in the slowest run:")
        lines.append("")
        lines.append("| run | bot | fights | median | max | above 2x | first upgrade affordable after fight |")
        lines.append("|---|---|---|---|---|---|---|")
        for v in summary["savings"]:
            lines.append(f"| {v['run']} | {v['bot']} | {v['fights']} | {v['median']:.2f}x | {v['max']:.2f}x | "
                         f"{v['above_twice']} | {v['first_affordable']} |")
        lines.append("")
    for name, caption in plots:
        lines += [f"## {caption}", "", f"![{caption}]({name})", ""]
    if not plots:
        lines += ["(no plots: matplotlib is not installed; scripts/deps.sh installs python3-matplotlib)", ""]
    return "\n".join(lines)


def report(records, out, meta, plots=True):
    out.mkdir(parents=True, exist_ok=True)
    summary = summarize(records, read_prices())
    made = []
    if plots and summary["groups"]:
        try:
            made = plot(summary, out)
        except ImportError:
            sys.stderr.write("balance: no matplotlib; the report has no plots\n")
    (out / "summary.json").write_text(json.dumps(summary, indent=1) + "\n")
    (out / "index.md").write_text(markdown(summary, made, meta))
    return summary


def read_records(paths):
    records = []
    for p in paths:
        with (sys.stdin if p == "-" else open(p)) as f:
            records += [json.loads(line) for line in f if line.strip()]
    return records


# ---------------------------------------------------------------------------------------------


def main(argv=None):
    ap = argparse.ArgumentParser(prog="balance.py", description=__doc__.splitlines()[0],
                                 epilog=EPILOG, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--modes", default="all", help="fight modes, comma-separated, or 'all' for "
                    "ragdoll,angle,ninja and the mixed rule (default all)")
    ap.add_argument("--bots", default="player", help="bot styles, comma-separated, from "
                    + ",".join(BOTS) + " (default player)")
    ap.add_argument("--seeds", type=int, default=30, help="seeds per mode and bot: 1..N (default 30)")
    ap.add_argument("--first-seed", type=int, default=1, help="the first seed (default 1)")
    ap.add_argument("--fights", type=int, default=60, help="fights per run (default 60)")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1,
                    help="runs played at once (default: one per core, here %(default)s)")
    ap.add_argument("--jobs-file", metavar="FILE", help="play these jobs instead of the grid: one "
                    "'MODE BOT SEED FIGHTS' a line ('-': standard input)")
    ap.add_argument("--job", metavar="LINE", action="append", help="play this job ('MODE BOT SEED FIGHTS') "
                    "instead of the grid; may be repeated")
    ap.add_argument("--print-jobs", action="store_true", help="print the grid's jobs, one a line, and stop")
    ap.add_argument("--results", metavar="FILE", help="where the fight lines go (default OUT/fights.jsonl; "
                    "'-': standard output, and no report)")
    ap.add_argument("--report-from", metavar="FILE", nargs="+", help="play nothing: report the fights of "
                    "these JSON-lines files")
    ap.add_argument("--out", default=str(ROOT / "docs" / "balance"), help="report folder (default docs/balance)")
    ap.add_argument("--binary", default=str(ROOT / "build" / "app" / "ragbrawl"), help="the game (default "
                    "build/app/ragbrawl)")
    ap.add_argument("--timeout", type=float, default=3600, help="wall seconds a run may take (default 3600)")
    ap.add_argument("--no-plots", action="store_true", help="the report without its PNG plots")
    ap.add_argument("--quiet", action="store_true", help="no progress on stderr")
    args = ap.parse_args(argv)

    out = Path(args.out)
    if args.report_from:
        records = read_records(args.report_from)
        report(records, out, f"read from {', '.join(args.report_from)}", not args.no_plots)
        print(out / "index.md")
        return 0

    modes = MODES if args.modes == "all" else tuple(args.modes.split(","))
    bots = tuple(args.bots.split(","))
    for m in modes:
        if m not in MODES:
            ap.error(f"unknown mode {m!r}: give some of {','.join(MODES)}")
    for b in bots:
        if b not in BOTS:
            ap.error(f"unknown bot {b!r}: give some of {','.join(BOTS)}")
    if args.seeds < 1 or args.fights < 1 or args.jobs < 1:
        ap.error("--seeds, --fights and --jobs take 1 or more")

    if args.jobs_file or args.job:
        lines = list(args.job or [])
        if args.jobs_file:
            with (sys.stdin if args.jobs_file == "-" else open(args.jobs_file)) as f:
                lines += [line for line in f if line.strip() and not line.startswith("#")]
        try:
            jobs = [parse_job(line) for line in lines]
        except ValueError as e:
            ap.error(str(e))
    else:
        jobs = grid(modes, bots, args.seeds, args.fights, args.first_seed)
    if args.print_jobs:
        for job in jobs:
            print(job_line(job))
        return 0

    binary = Path(args.binary)
    if not os.access(binary, os.X_OK):
        ap.error(f"no game at {binary}: build it first (scripts/build.sh) or give --binary")
    to_stdout = args.results == "-"
    results_path = None if to_stdout else Path(args.results) if args.results else out / "fights.jsonl"
    if results_path:
        results_path.parent.mkdir(parents=True, exist_ok=True)
    started = time.monotonic()
    with (sys.stdout if to_stdout else open(results_path, "w")) as results:
        records, failures = run_jobs(jobs, binary, args.jobs, results, args.quiet, args.timeout)
    wall = time.monotonic() - started
    if not args.quiet:
        sys.stderr.write(f"{len(records)} fights from {len(jobs)} jobs in {clock(wall)} on {args.jobs} workers"
                         f"{f', {len(failures)} jobs failed' if failures else ''}\n")
    if not to_stdout:
        run_modes = ",".join(dict.fromkeys(j["mode"] for j in jobs))
        run_bots = ",".join(dict.fromkeys(j["bot"] for j in jobs))
        meta = (f"modes {run_modes}, bots {run_bots}, {len(jobs)} runs of up to "
                f"{max(j['fights'] for j in jobs)} fights, played in {clock(wall)} on {args.jobs} workers")
        report(records, out, meta, not args.no_plots)
        if not args.quiet:
            sys.stderr.write(f"report: {out / 'index.md'}\n")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
