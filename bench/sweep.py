#!/usr/bin/env python3
"""Plays every shipped level (normal and ladder) headless by autoplay on N
seeds, on all cores, and prints each level's win rate and the sweep's wall time.

    bench/sweep.py [--seeds N] [--jobs J] [--binary PATH] [--assets DIR] [--only normal|hard]

Each run gets a fresh data folder, so a level is always played from the first
run's progress; a run is `swapstead --headless --level L [--hard] --seed S
--now T --autoplay`, and its last line (result=... score=... stars=...) is what counts.
"""
import argparse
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


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--seeds", type=int, default=20)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--binary", default=str(HERE / "build" / "default" / "app" / "swapstead"))
    ap.add_argument("--assets", default=str(HERE / "assets"))
    ap.add_argument("--only", choices=["normal", "hard"], default="")
    args = ap.parse_args()
    assets = Path(args.assets)
    todo = [(lv, hard, s) for lv, hard in levels(assets, args.only) for s in range(1, args.seeds + 1)]

    wall0 = time.monotonic()
    cpu0 = os.times()
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(lambda t: play(args.binary, assets, *t), todo))
    wall = time.monotonic() - wall0
    cpu1 = os.times()
    cpu = (cpu1.children_user - cpu0.children_user) + (cpu1.children_system - cpu0.children_system)

    failed = [r for r in results if r[3] is None]
    by_level = {}
    for lv, hard, seed, g, _ in results:
        if g is None:
            continue
        row = by_level.setdefault((hard, lv), {"win": 0, "runs": 0, "stars": 0, "frames": 0, "moves_left": 0})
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
        print(f"{name:>8} {r['runs']:>5} {r['win']:>5} {100.0 * r['win'] / r['runs']:>6.1f} {per_win('stars'):>9} "
              f"{per_win('moves_left'):>14} {r['frames'] // r['runs']:>10}")
    total = sum(r["runs"] for r in by_level.values())
    wins = sum(r["win"] for r in by_level.values())
    frames = sum(r["frames"] for r in by_level.values())
    print(f"{'all':>8} {total:>5} {wins:>5} {100.0 * wins / max(total, 1):>6.1f}")
    for lv, hard, seed, _, err in failed:
        print(f"failed: level {'hard ' if hard else ''}{lv} seed {seed}: {err[0]}", file=sys.stderr)
    print(f"sweep: {len(todo)} runs on {args.jobs} workers, wall {wall:.1f} s, cpu {cpu:.1f} s, "
          f"{frames / 60.0 / max(cpu, 1e-9):.0f} simulated s per cpu s")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
