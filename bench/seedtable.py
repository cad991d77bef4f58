#!/usr/bin/env python3
"""Makes the per-level autoplay test's seed table from a sweep of the shipped
levels (bench/sweep.py --runs FILE):

    bench/seedtable.py FILE > tests/app/AutoplaySeeds.cmake

For every level a seed it wins on and, from level 11 on (and on every ladder
level), one it loses on; the shortest such runs, so the test stays quick.
A mechanics change that moves one of these results remakes the table. The
seeds on which a level once ended neither won nor lost (the move finder
offered a move the board refused) are listed apart: each must end won or lost.
"""
import json
import sys

# (hard, level) -> seeds on which autoplay once ended the level open: the
# finder offered a move the board refused, or a clock's moves landed after
# the out-of-moves check had begun.
ONCE_OPEN = {
    (False, 43): [19],
    (False, 46): [8, 9, 17, 28, 36, 39, 48],
    (False, 66): [15, 17, 19, 23, 34, 46],
    (False, 78): [9, 35, 42],
    (False, 81): [1, 2, 4, 7, 8, 11, 12, 15, 25, 36, 41, 42, 46, 47],
    (True, 18): [9, 24, 42],
}


def main():
    runs = {}
    for line in open(sys.argv[1]):
        r = json.loads(line)
        runs.setdefault((r["hard"], r["level"]), []).append(r)
    print("# Made by bench/seedtable.py from a 50-seed sweep of the shipped levels: for")
    print("# each level a seed autoplay wins on and, from level 11 on and on every")
    print("# ladder level, one it loses on, as SEED:win and SEED:lose.")
    missing = []
    for (hard, level), rs in sorted(runs.items()):
        picks = []
        for want in ("win", "lose"):
            if want == "lose" and not hard and level < 11:
                continue
            got = sorted((r for r in rs if r["result"] == want), key=lambda r: (r["frames"], r["seed"]))
            if got:
                picks.append(f"{got[0]['seed']}:{want}")
            else:
                missing.append(f"{'hard ' if hard else ''}{level} never {want}s")
        name = f"autoplay_seeds_{'hard_' if hard else ''}{level}"
        print(f"set({name} {','.join(picks)})")
    print("# Seeds on which a level once ended neither won nor lost; each is a test of its own.")
    for (hard, level), seeds in sorted(ONCE_OPEN.items()):
        print(f"set(autoplay_once_open_{'hard_' if hard else ''}{level} {','.join(map(str, seeds))})")
    for m in missing:
        print(f"seedtable: level {m}", file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
