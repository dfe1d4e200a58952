#!/usr/bin/python3
"""The balance lab: its fight records, its summary, and a small run of the real game through it.

The game to run comes from the RAGBRAWL_BINARY environment variable (ctest sets it).
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "scripts"))
import balance  # noqa: E402

LAB = [sys.executable, str(ROOT / "scripts" / "balance.py")]
KEYS = {"run", "mode", "bot", "seed", "fight", "level", "outcome", "seconds", "coins", "player_health", "decided",
        "upgrade_levels", "upgrades_bought", "fighter", "fighters_unlocked"}


def record(level, outcome, mode="ragdoll", run=None, bot="player", seed=1, fight=1, coins=0, bought=0, fighters=1):
    return {"run": run or mode, "mode": mode, "bot": bot, "seed": seed, "fight": fight, "level": level,
            "outcome": outcome, "seconds": 10.0 + level, "coins": coins, "player_health": 50.0, "decided": "ko",
            "upgrades_bought": bought, "fighters_unlocked": fighters}


class FightLines(unittest.TestCase):
    JOB = {"mode": "all", "bot": "buyer", "seed": 7, "fights": 3}

    def test_a_fight_line_becomes_a_record_of_every_field(self):
        r = balance.parse_fight_line(
            "fight=2 level=5 mode=angle outcome=lose seconds=19.58 coins=140 bot=buyer player_health=none "
            "decided=weapon>Chest upgrades=3/2/1 fighter=2 fighters=3", self.JOB)
        self.assertEqual(r, {"run": "all", "mode": "angle", "bot": "buyer", "seed": 7, "fight": 2, "level": 5,
                             "outcome": "lose", "seconds": 19.58, "coins": 140, "player_health": None,
                             "decided": "weapon>Chest", "upgrade_levels": {"health": 3, "damage": 2, "earning": 1},
                             "upgrades_bought": 3, "fighter": 2, "fighters_unlocked": 3})
        r = balance.parse_fight_line(
            "fight=1 level=0 mode=ninja outcome=win seconds=5.46 coins=60 bot=player player_health=102.0 "
            "decided=cuts:5 upgrades=1/1/1 fighter=0", self.JOB)
        self.assertEqual((r["player_health"], r["decided"], r["upgrades_bought"]), (102.0, "cuts:5", 0))

    def test_other_lines_are_not_fights(self):
        for line in ("autoplay fights=5 wins=3 losses=2 game_seconds=1.00 wall_seconds=0.10", "", "[info] fight"):
            self.assertIsNone(balance.parse_fight_line(line, self.JOB), line)

    def test_job_lines_go_both_ways_and_bad_ones_are_refused(self):
        jobs = balance.grid(("ninja", "all"), ("idle",), 2, 9, first_seed=4)
        self.assertEqual([balance.job_line(j) for j in jobs], ["ninja idle 4 9", "all idle 4 9", "ninja idle 5 9",
                                                               "all idle 5 9"])
        self.assertEqual([balance.parse_job(balance.job_line(j)) for j in jobs], jobs)
        for bad in ("ninja idle 4", "boxing idle 1 9", "ninja lazy 1 9", "ninja idle 1 0"):
            with self.assertRaises(ValueError, msg=bad):
                balance.parse_job(bad)


class Summary(unittest.TestCase):
    def test_win_rates_per_band_of_four_levels_per_mode_and_bot(self):
        records = [record(0, "win"), record(3, "lose"), record(4, "win"), record(7, "win"), record(8, "lose"),
                   record(2, "lose", bot="idle"), record(2, "win", mode="angle", run="all"),
                   record(1, "win", mode="ragdoll", run="all")]
        groups = {(g["mode"], g["bot"]): g for g in balance.summarize(records)["groups"]}
        self.assertEqual(set(groups), {("ragdoll", "player"), ("ragdoll", "idle"), ("all/angle", "player"),
                                       ("all/ragdoll", "player")})
        ragdoll = groups[("ragdoll", "player")]
        self.assertEqual((ragdoll["fights"], ragdoll["wins"]), (5, 3))
        self.assertEqual([(b["levels"], b["fights"], b["wins"]) for b in ragdoll["bands"]],
                         [("0-3", 2, 1), ("4-7", 2, 2), ("8-11", 1, 0)])
        self.assertEqual([b["win_rate"] for b in ragdoll["bands"]], [0.5, 1.0, 0.0])
        self.assertEqual(ragdoll["seconds_median"], 14.0)
        self.assertEqual(groups[("ragdoll", "idle")]["win_rate"], 0.0)

    def test_coins_and_upgrades_are_averaged_over_runs_fight_by_fight(self):
        records = [record(0, "win", bot="buyer", seed=1, fight=1, coins=30),
                   record(1, "win", bot="buyer", seed=1, fight=2, coins=10, bought=1),
                   record(0, "lose", bot="buyer", seed=2, fight=1, coins=0),
                   record(0, "win", bot="buyer", seed=2, fight=2, coins=50, bought=0, fighters=2)]
        (series,) = balance.summarize(records)["runs"]
        self.assertEqual(series["fight"], [1, 2])
        self.assertEqual(series["coins"], [15.0, 30.0])
        self.assertEqual(series["upgrades"], [0.0, 0.5])
        self.assertEqual(series["fighters"], [0.0, 0.5], "bought: the starter is not")
        self.assertEqual(series["level"], [0.5, 1.5], "the level reached after the fight")

    def test_savings_count_what_was_bought_before_the_fight_against_what_the_menu_sells(self):
        prices = {"upgrades": [30, 100, 200], "fighters": [0, 150]}

        def fight(n, coins, levels, run="ragdoll", fighters=1):
            r = record(0, "win", run=run, mode=run, bot="buyer", fight=n, coins=coins, fighters=fighters)
            r["upgrade_levels"] = dict(zip(("health", "damage", "earning"), levels))
            return r

        records = [fight(1, 20, (1, 1, 1)), fight(2, 50, (1, 1, 1)),    # carried 20 against 30
                   fight(3, 120, (2, 1, 1)),                            # 50 - 30 = 20 against 30 (damage)
                   fight(4, 400, (2, 2, 1), fighters=2),                # 120 - 30 - 150 < 0: bought both
                   fight(5, 0, (2, 2, 1)),                              # 400 against 30 (earning)
                   fight(1, 10, (1, 1, 2), run="ninja"), fight(2, 0, (1, 1, 2), run="ninja"),
                   fight(3, 10, (1, 1, 2), run="ninja")]                # ninja sells earning: 10 against 100
        rows = {v["run"]: v for v in balance.summarize(records, prices)["savings"]}
        fist = rows["ragdoll"]
        self.assertEqual(fist["fights"], 4)
        self.assertAlmostEqual(fist["max"], 400 / 30)
        self.assertEqual(fist["above_twice"], 1)
        self.assertEqual(fist["first_affordable"], 2, "50 coins after fight 2 pay for the 30")
        self.assertAlmostEqual(rows["ninja"]["max"], 0.1, msg="health's 30 is not sold in the ninja menu")
        self.assertEqual(rows["ninja"]["first_affordable"], 4, "never affordable in 3 fights")
        self.assertEqual(balance.summarize(records)["savings"], [], "no prices, no figure")


@unittest.skipUnless(os.access(os.environ.get("RAGBRAWL_BINARY", ""), os.X_OK), "RAGBRAWL_BINARY is not the game")
class SmallRun(unittest.TestCase):
    """Two modes, two bots, two seeds, two fights: the records match the runs, the summary the records."""

    def lab(self, *args, **kw):
        return subprocess.run(LAB + ["--binary", os.environ["RAGBRAWL_BINARY"], *args], capture_output=True,
                              text=True, check=True, **kw)

    def test_a_small_run_and_its_report(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = Path(tmp) / "report"
            grid = ["--modes", "ragdoll,ninja", "--bots", "idle,buyer", "--seeds", "2", "--fights", "2"]
            jobs = self.lab(*grid, "--print-jobs").stdout.splitlines()
            self.assertEqual(len(jobs), 8)
            done = self.lab(*grid, "--jobs", "4", "--out", str(out))
            self.assertIn("8/8 jobs, 16 fights", done.stderr, "the progress bar reaches the end")
            self.assertIn("left", done.stderr)

            records = [json.loads(line) for line in (out / "fights.jsonl").read_text().splitlines()]
            self.assertEqual(len(records), 16)
            for r in records:
                self.assertEqual(set(r), KEYS, r)
                self.assertIn(r["outcome"], ("win", "lose"))
                self.assertIsInstance(r["seconds"], float)
            runs = {(r["run"], r["bot"], r["seed"]) for r in records}
            self.assertEqual(runs, {(m, b, s) for m in ("ragdoll", "ninja") for b in ("idle", "buyer") for s in (1, 2)})
            for run in runs:
                fights = sorted(r["fight"] for r in records if (r["run"], r["bot"], r["seed"]) == run)
                self.assertEqual(fights, [1, 2], run)

            summary = json.loads((out / "summary.json").read_text())
            self.assertEqual(sum(g["fights"] for g in summary["groups"]), 16)
            for g in summary["groups"]:
                mine = [r for r in records if r["mode"] == g["mode"] and r["bot"] == g["bot"]]
                self.assertEqual(g["wins"], sum(r["outcome"] == "win" for r in mine), g["mode"] + " " + g["bot"])
                self.assertEqual(sum(b["fights"] for b in g["bands"]), len(mine))
            page = (out / "index.md").read_text()
            for png in ("win_rate.png", "fight_length.png", "coins.png", "upgrades.png", "fighters.png"):
                self.assertIn(f"]({png})", page)
                self.assertGreater((out / png).stat().st_size, 1000, png)

            # The same fights, played again from two job lines on standard input and one on the
            # command line, repeat exactly.
            again = self.lab("--jobs-file", "-", "--job", jobs[6], "--results", "-", "--quiet",
                             input="\n".join(jobs[2:4]) + "\n")
            replayed = [json.loads(line) for line in again.stdout.splitlines()]
            wanted = [balance.parse_job(j) for j in jobs[2:4] + jobs[6:7]]
            self.assertEqual(len(replayed), 6)
            self.assertEqual(sorted(json.dumps(r, sort_keys=True) for r in replayed),
                             sorted(json.dumps(r, sort_keys=True) for r in records
                                    if {"mode": r["run"], "bot": r["bot"], "seed": r["seed"], "fights": 2} in wanted))

            # A report from the records alone says the same.
            self.lab("--report-from", str(out / "fights.jsonl"), "--out", str(Path(tmp) / "again"), "--no-plots")
            self.assertEqual(json.loads((Path(tmp) / "again" / "summary.json").read_text())["groups"],
                             summary["groups"])


if __name__ == "__main__":
    unittest.main()
