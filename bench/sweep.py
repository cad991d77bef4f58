#!/usr/bin/env python3
"""Plays every shipped level (normal and ladder) headless by autoplay on N
seeds, on all cores, and prints each level's win rate and the sweep's wall time.

    bench/sweep.py [--seeds N] [--jobs J] [--binary PATH] [--assets DIR] [--only normal|hard]
                   [--levels A-B] [--runs FILE] [--blocks]

--runs writes every run's result as one JSON object per line (level, hard,
seed, result, score, stars, moves left, frames): the tuning and the test
seed table are made from it. --blocks adds each block of ten's mean win rate.

Each run gets a fresh data folder, so a level is always played from the first
run's progress; a run is `swapstead --headless --level L [--hard] --seed S
--now T --autoplay`, and its last line (result=... score=... stars=...) is what counts.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

HERE = Path(__file__).resolve().parent.parent
# A fixed start time, so a sweep repeats whatever day it runs on.
NOW = 1767225600
RESULT = re.compile(r"result=(\w+) level=(\d+) score=(\d+) stars=(\d+) moves_left=(-?\d+) frames=(\d+)")


def levels(assets: Path, only: str):
    out = []
    if only in ("", "normal"):
        count = int("".join(ch for ch in (assets / "StreamingAssets" / "maxLevel.txt").read_text() if ch.isdigit()))
        out += [(n, False) for n in range(1, count + 1)]
    if only in ("", "hard"):
        hard = sorted(int(p.stem[2:]) for p in (assets / "Resources" / "Data" / "DifficultLevel").glob("lv*.json")
                      if p.stem[2:].isdigit())
        out += [(n, True) for n in hard]
    return out


def play(binary: str, assets: Path, level: int, hard: bool, seed: int):
    with tempfile.TemporaryDirectory(prefix="sweep") as data:
        cmd = [binary, "--headless", "--assets", str(assets), "--level", str(level), "--seed", str(seed),
               "--now", str(NOW), "--autoplay", "--data-dir", data]
        if hard:
            cmd.insert(4, "--hard")
        p = subprocess.run(cmd, capture_output=True, text=True)
        lines = p.stdout.strip().splitlines()
        m = RESULT.search(lines[-1]) if lines else None
        if not m:
            return level, hard, seed, None, p.stderr.strip().splitlines()[-1:] or ["no result line"]
        return level, hard, seed, m.groups(), None


def print_table(by_level):
    """Win rates in %, a row per block of ten, a column per place in the block
    (the README's table)."""
    print("| levels | " + " | ".join(str(i) for i in range(1, 11)) + " | mean |")
    print("|---" * 12 + "|")
    for hard in (False, True):
        blocks = sorted({(lv - 1) // 10 for h, lv in by_level if h == hard})
        for b in blocks:
            cells, rates = [], []
            for lv in range(10 * b + 1, 10 * b + 11):
                r = by_level.get((hard, lv))
                if r:
                    rates.append(100.0 * r["win"] / r["runs"])
                    cells.append(f"{rates[-1]:.0f}")
                else:
                    cells.append("")
            name = f"{'hard ' if hard else ''}{10 * b + 1}-{10 * b + 10}"
            print(f"| {name} | " + " | ".join(cells) + f" | {sum(rates) / len(rates):.1f} |")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--seeds", type=int, default=50)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--binary", default=str(HERE / "build" / "default" / "app" / "swapstead"))
    ap.add_argument("--assets", default=str(HERE / "assets"))
    ap.add_argument("--only", choices=["normal", "hard"], default="")
    ap.add_argument("--levels", default="", help="only levels A to B (of either ladder)")
    ap.add_argument("--runs", default="", help="write every run's result to this file, one JSON line each")
    ap.add_argument("--blocks", action="store_true", help="print each block of ten's mean win rate")
    ap.add_argument("--table", action="store_true", help="print the win rates as a Markdown table, ten levels a row")
    args = ap.parse_args()
    assets = Path(args.assets)
    picked = levels(assets, args.only)
    if args.levels:
        lo, _, hi = args.levels.partition("-")
        picked = [(lv, hard) for lv, hard in picked if int(lo) <= lv <= int(hi or lo)]
    # The longest levels first, so the pool does not end on one slow run.
    todo = [(lv, hard, s) for lv, hard in reversed(picked) for s in range(1, args.seeds + 1)]

    wall0 = time.monotonic()
    cpu0 = os.times()
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(lambda t: play(args.binary, assets, *t), todo))
    wall = time.monotonic() - wall0
    cpu1 = os.times()
    cpu = (cpu1.children_user - cpu0.children_user) + (cpu1.children_system - cpu0.children_system)

    failed = [r for r in results if r[3] is None]
    if args.runs:
        with open(args.runs, "w") as f:
            for lv, hard, seed, g, _ in sorted(results, key=lambda r: (r[1], r[0], r[2])):
                if g is None:
                    continue
                f.write(json.dumps({"level": lv, "hard": hard, "seed": seed, "result": g[0], "score": int(g[2]),
                                    "stars": int(g[3]), "moves_left": int(g[4]), "frames": int(g[5])}) + "\n")
    by_level = {}
    opened = []
    for lv, hard, seed, g, _ in results:
        if g is None:
            continue
        row = by_level.setdefault((hard, lv), {"win": 0, "runs": 0, "stars": 0, "frames": 0, "moves_left": 0})
        if g[0] not in ("win", "lose"):
            # A run that ended neither won nor lost is a fault of the play,
            # not a loss: it is named below and left out of the rates.
            opened.append((lv, hard, seed, g[0]))
            continue
        row["runs"] += 1
        if g[0] == "win":
            row["win"] += 1
            row["stars"] += int(g[3])
            row["moves_left"] += int(g[4])
        row["frames"] += int(g[5])

    print(f"{'level':>8} {'runs':>5} {'wins':>5} {'win %':>6} {'stars/win':>9} {'moves left/win':>14} {'frames/run':>10}")
    for (hard, lv) in sorted(by_level):
        r = by_level[(hard, lv)]
        name = f"{'hard ' if hard else ''}{lv}"
        per_win = lambda k: f"{r[k] / r['win']:.2f}" if r["win"] else "-"
        runs = max(r["runs"], 1)
        print(f"{name:>8} {r['runs']:>5} {r['win']:>5} {100.0 * r['win'] / runs:>6.1f} {per_win('stars'):>9} "
              f"{per_win('moves_left'):>14} {r['frames'] // runs:>10}")
    if args.blocks:
        print("block means (win %):")
        for hard in (False, True):
            blocks = {}
            for (h, lv), r in by_level.items():
                if h == hard:
                    blocks.setdefault((lv - 1) // 10, []).append(100.0 * r["win"] / max(r["runs"], 1))
            for b in sorted(blocks):
                rates = blocks[b]
                print(f"  {'hard ' if hard else ''}{10 * b + 1:>3}-{10 * b + 10:<3} mean {sum(rates) / len(rates):5.1f}"
                      f"  min {min(rates):5.1f}  max {max(rates):5.1f}")
    if args.table:
        print_table(by_level)
    total = sum(r["runs"] for r in by_level.values())
    wins = sum(r["win"] for r in by_level.values())
    frames = sum(r["frames"] for r in by_level.values())
    print(f"{'all':>8} {total:>5} {wins:>5} {100.0 * wins / max(total, 1):>6.1f}")
    for lv, hard, seed, _, err in failed:
        print(f"failed: level {'hard ' if hard else ''}{lv} seed {seed}: {err[0]}", file=sys.stderr)
    for lv, hard, seed, result in sorted(opened, key=lambda r: (r[1], r[0], r[2])):
        print(f"open: level {'hard ' if hard else ''}{lv} seed {seed} ended {result}, neither won nor lost", file=sys.stderr)
    print(f"sweep: {len(todo)} runs on {args.jobs} workers, wall {wall:.1f} s, cpu {cpu:.1f} s, "
          f"{frames / 60.0 / max(cpu, 1e-9):.0f} simulated s per cpu s")
    return 1 if failed or opened else 0


if __name__ == "__main__":
    sys.exit(main())
