#!/usr/bin/env python3
"""Picks each level's moves from a measuring sweep. An authoring tool.

    bench/levelgen.py --moves-all 70            # every new level with plenty of moves
    bench/tune.py --set-moves 70 --hard --early # the same for the ladder and levels 1 to 17
    bench/sweep.py --runs /tmp/big.jsonl        # how many moves each seed needs to win
    bench/tune.py --runs /tmp/big.jsonl         # moves per level for its target win rate
    bench/levelgen.py                           # writes levels 18 to 100 from the plan

Autoplay plays a level the same way whatever its moves, until they run out, so a
seed won with M moves and m left needs M - m; a level's win rate with any
number of moves follows from one sweep with many. The targets fall block by
block (levels 1 to 10 at least 90 %, 91 to 100 near 40 %); the ladder aims at
45 %.
"""
import argparse
import json
import math
import re
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(HERE / "bench"))
DATA = HERE / "assets" / "Resources" / "Data"
PLAN = HERE / "bench" / "levelplan.json"

# Block means to aim at, levels 1-10 ... 91-100, and a small swing inside a
# block so that neighbours differ.
BLOCK_TARGET = [96, 84, 76, 69, 62, 56, 51, 47, 43, 40]
SWING = [0, 4, -3, 2, -4, 3, -2, 4, -3, 0]
HARD_TARGET = 45


def target(level, hard):
    if hard:
        return HARD_TARGET + (4 if level % 2 else -4)
    blk = (level - 1) // 10
    t = BLOCK_TARGET[blk] + (SWING[(level - 1) % 10] if blk else 0)
    return min(t, 98)


def level_file(level, hard):
    return DATA / ("DifficultLevel" if hard else "Level") / f"lv{level}.json"


def read_moves(level, hard):
    return json.loads(level_file(level, hard).read_text())["Objective"]["imove"]


def set_moves(level, hard, moves):
    """Rewrites the moves of a hand-made level file in place, keeping its layout."""
    f = level_file(level, hard)
    text = f.read_text()
    new, n = re.subn(r'("imove"\s*:\s*)\d+', lambda m: m.group(1) + str(moves), text, count=1)
    assert n == 1, f
    f.write_text(new)


def rescale(level, hard, rs, big, wanted, plan):
    """A level its goals let win in a few moves asks for more of them, so that
    its moves come near `wanted` (goals the board fixes stay)."""
    import levelgen
    needed = sorted(big - r["moves_left"] for r in rs if r["result"] == "win")
    # Levels 1 to 10 teach and stay as they are; 18 and 24 are made by hand.
    if not needed or (not hard and (level <= 10 or level in (18, 24))):
        return
    median = needed[len(needed) // 2]
    if median >= wanted * 0.75:
        return
    grow = min(3.0, wanted / max(median, 1))
    if hard or level < 18:
        f = level_file(level, hard)
        lv = json.loads(f.read_text())
        before = json.dumps(lv["Objective"]["target"])
        levelgen.scale_goals(lv, grow)
        text = f.read_text()
        new = re.sub(r'"target"\s*:\s*\[[^\]]*\]', '"target": ' + json.dumps(lv["Objective"]["target"]), text, count=1)
        f.write_text(new)
        print(f"{'hard ' if hard else ''}{level}: median {median} moves, goals {before} -> {json.dumps(lv['Objective']['target'])}")
    else:
        p = plan.setdefault(str(level), {})
        factor = levelgen.block_params(level)["factor"] if "factor" not in p else p["factor"]
        p["factor"] = round(factor * grow, 2)
        print(f"{level}: median {median} moves, goal factor {factor} -> {p['factor']}")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--runs", help="a sweep's --runs file, made with many moves")
    ap.add_argument("--set-moves", type=int, default=0, help="give the hand-made levels these moves")
    ap.add_argument("--hard", action="store_true", help="with --set-moves: the ladder levels")
    ap.add_argument("--early", action="store_true", help="with --set-moves: levels 1 to 17")
    ap.add_argument("--levels", default="", help="tune only levels A-B")
    ap.add_argument("--rescale", type=int, default=0,
                    help="ask more of the goals of levels won in fewer moves than this (median), instead of tuning moves")
    ap.add_argument("--big", type=int, default=70, help="the moves every level had in the measuring sweep")
    args = ap.parse_args()
    if args.set_moves:
        if args.hard:
            for p in (DATA / "DifficultLevel").glob("lv*.json"):
                set_moves(int(p.stem[2:]), True, args.set_moves)
        if args.early:
            for n in range(1, 18):
                set_moves(n, False, args.set_moves)
        return 0
    lo, hi = 1, 10 ** 6
    if args.levels:
        a, _, b = args.levels.partition("-")
        lo, hi = int(a), int(b or a)
    runs = {}
    for line in Path(args.runs).read_text().splitlines():
        r = json.loads(line)
        runs.setdefault((r["hard"], r["level"]), []).append(r)
    plan = json.loads(PLAN.read_text()) if PLAN.exists() else {}
    for (hard, level), rs in sorted(runs.items()):
        if not lo <= level <= hi:
            continue
        big = args.big
        if args.rescale:
            rescale(level, hard, rs, big, args.rescale, plan)
            continue
        needed = sorted(big - r["moves_left"] for r in rs if r["result"] == "win")
        want = target(level, hard)
        k = math.ceil(want * len(rs) / 100.0)
        if len(needed) < k:
            moves = big
            note = f"only {100.0 * len(needed) / len(rs):.0f} % with {big}: make it easier"
        else:
            moves = needed[k - 1]
            note = ""
        rate = 100.0 * sum(1 for n in needed if n <= moves) / len(rs)
        print(f"{'hard ' if hard else ''}{level:>3}: target {want:>3} %, moves {moves:>3} -> {rate:5.1f} % {note}")
        if hard:
            set_moves(level, hard, moves)
        elif level <= 10:
            # The first levels keep their moves unless they fall short.
            set_moves(level, hard, max(moves, read_moves(level, hard)))
        elif level < 18:
            set_moves(level, hard, moves)
        else:
            plan.setdefault(str(level), {})["moves"] = moves
    PLAN.write_text(json.dumps(dict(sorted(plan.items(), key=lambda kv: int(kv[0]))), indent=1) + "\n")
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
