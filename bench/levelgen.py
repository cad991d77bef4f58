#!/usr/bin/env python3
"""Writes the normal levels 18 to 100 (Data/Level/lv18.json ... lv100.json) and
StreamingAssets/maxLevel.txt. An authoring tool: the level files it writes are
the shipped data, this script is not shipped.

    bench/levelgen.py [--plan bench/levelplan.json] [--moves-all N]

Each level takes the board of a pattern level (one of the hand-made levels 3
to 17 or a ladder level) and, by its block of ten, a board shape (holes or
see-through holes on plain cells), a sixth colour, more of each goal that can
take more, and extra boxes and nets on plain cells. Levels 18 and 24, where
the glove and the windmill unlock, are made by hand below. The plan file
holds each level's moves (tuned with bench/sweep.py); --moves-all gives every
level the same moves, for a measuring sweep.
"""
import argparse
import copy
import json
import random
from pathlib import Path

HERE = Path(__file__).resolve().parent.parent
DATA = HERE / "assets" / "Resources" / "Data"
LAYERS = ["floor", "top", "obj", "down", "chuansong", "collect"]
PLAIN = {"floor": "X#0#0", "top": "N", "obj": "@#1#0", "down": "N", "chuansong": "N#0", "collect": "N"}


def load(path):
    return json.loads(Path(path).read_text())


# The goals some pattern levels had when the new levels were tuned on them;
# those levels have since been asked for more, which must not carry over.
PATTERN_GOALS = {
    13: [{"HCT": 1}, {"I1": 2}, {"PP": 2}, {"CANDY_1": 20}],
    15: [{"YU1": 2}, {"HP2": 2}, {"MB": 4}, {"JZ01": 2}],
    16: [{"CANDY_1": 20}, {"CANDY_3": 20}],
    17: [{"Lantern": 4}, {"CM": 8}, {"WDP1": 2}, {"CANDY_1": 15}],
}


def patterns():
    """Pattern boards, simpler ones first (fewer goals)."""
    out = []
    for n in range(3, 18):
        lv = load(DATA / "Level" / f"lv{n}.json")
        if n in PATTERN_GOALS:
            lv["Objective"]["target"] = copy.deepcopy(PATTERN_GOALS[n])
        out.append(("Level", n, lv))
    for n in range(1, 21):
        out.append(("DifficultLevel", n, load(DATA / "DifficultLevel" / f"lv{n}.json")))
    kinds = lambda lv: lv["Objective"]["levelTpye"] if isinstance(lv["Objective"]["levelTpye"], list) else [lv["Objective"]["levelTpye"]]
    out.sort(key=lambda p: (len(kinds(p[2])), p[0] != "DifficultLevel", p[1]))
    return out


def plain(lv, r, c):
    b = lv["board"]
    return all(str(b[k][r][c]) == v for k, v in PLAIN.items())


# Board shapes: cells (file row, column, floor) turned into holes when every
# one of them is a plain cell of the pattern. "N" is a hole, "E" a hole the
# pieces fall through.
SHAPES = [
    [],
    [(0, 0, "N"), (1, 0, "N"), (0, 8, "N"), (1, 8, "N")],
    [(8, 0, "N"), (8, 1, "N"), (7, 0, "N"), (8, 7, "N"), (8, 8, "N"), (7, 8, "N")],
    [(4, 0, "E"), (4, 4, "E"), (4, 8, "E")],
    [(0, 0, "N"), (1, 0, "N"), (2, 0, "N"), (0, 8, "N"), (1, 8, "N"), (2, 8, "N"), (0, 1, "N"), (0, 7, "N")],
    [(8, 3, "N"), (8, 4, "N"), (8, 5, "N"), (7, 4, "N")],
    [(3, 2, "E"), (3, 6, "E"), (5, 2, "E"), (5, 6, "E")],
]

# Goals whose count the board fixes (every item on it) and those a level may
# ask more of, with what limits them.
FIXED_COUNT = {1, 2, 3, 9, 16}


def kinds_of(lv):
    t = lv["Objective"]["levelTpye"]
    return t if isinstance(t, list) else [t]


def count_pieces(lv, pred):
    return sum(1 for row in lv["board"]["obj"] for cell in row if pred(str(cell).split("#")[0]))


def goal_limit(lv, kind, key):
    """The most of a goal the board can give, or None when the refill keeps giving."""
    if kind == 5:
        chains = {"S4": ("S1", "S2", "S3", "S4"), "Z1": ("Z1", "Z2", "Z3", "Z4"), "MFG1": ("MFG1", "MFG2")}
        return count_pieces(lv, lambda k: k in chains.get(key, (key,)))
    if kind == 6:
        return 8 * (count_pieces(lv, lambda k: k == "CM") // 4)
    if kind == 10:
        return count_pieces(lv, lambda k: k == "HCT")
    if kind == 19:
        return count_pieces(lv, lambda k: k in ("WDP1", "WDT1", "WDS1", "WDR1"))
    if kind == 20:
        return 4 * (count_pieces(lv, lambda k: k == "Lantern") // 4)
    return None


def scale_goals(lv, factor):
    o = lv["Objective"]
    for i, kind in enumerate(kinds_of(lv)):
        (key, count), = o["target"][i].items()
        if kind in FIXED_COUNT:
            continue
        new = max(1, round(count * factor))
        limit = goal_limit(lv, kind, key)
        if limit is not None:
            new = min(new, limit)
        o["target"][i] = {key: new}


def apply_shape(lv, shape):
    b = lv["board"]
    if b["visibleSize"]["width"] != 9 or b["visibleSize"]["height"] != 9:
        return False
    if not shape or not all(plain(lv, r, c) for r, c, _ in shape):
        return False
    for r, c, f in shape:
        b["floor"][r][c] = f + "#0#0"
    return True


def add_tops(lv, rng, boxes, nets):
    """Boxes and nets on plain cells away from the top row."""
    b = lv["board"]
    h, w = b["visibleSize"]["height"], b["visibleSize"]["width"]
    cells = [(r, c) for r in range(2, h - 1) for c in range(w) if plain(lv, r, c)]
    rng.shuffle(cells)
    for r, c in cells[:boxes]:
        b["top"][r][c] = rng.choice(["B1", "B1", "B2", "B3"])
    for r, c in cells[boxes:boxes + nets]:
        b["top"][r][c] = "B"


def blank(w=9, h=9):
    return {k: [[v for _ in range(w)] for _ in range(h)] for k, v in PLAIN.items()}


def level(moves, kinds, targets, board, colours="ABCDE", stars=(1000, 9000, 20000), collect_index=0):
    return {
        "Objective": {"imove": moves, "levelTpye": kinds, "target": [{k: v} for k, v in targets]},
        "iDownCollectIndex": collect_index,
        "levelMasteryScore1": stars[0], "levelMasteryScore2": stars[1], "levelMasteryScore3": stars[2],
        "gemSpawnChance": {c: 100 for c in colours},
        "board": {"visibleSize": {"width": len(board["obj"][0]), "height": len(board["obj"])}, **board},
    }


def glove_level(moves):
    """Level 18: the glove clears a row; a row of boxes across the middle
    shuts the lower board off, and one glove opens it."""
    b = blank()
    for c in range(1, 8):
        b["top"][4][c] = "B2"
    for c in (1, 3, 5, 7):
        b["top"][6][c] = "B1"
    return level(moves, [23, 24], [("CANDY_3", 24), ("CANDY_4", 24)], b, stars=(1000, 9000, 18000))


def windmill_level(moves):
    """Level 24: six colours and nets over the lower board leave few matches;
    the windmill deals the board again."""
    b = blank()
    for r in (5, 6, 7):
        for c in (1, 3, 5, 7):
            b["top"][r][c] = "B"
    for c in (0, 8):
        b["floor"][0][c] = "N#0#0"
    return level(moves, [21, 26], [("CANDY_1", 22), ("CANDY_6", 22)], b, colours="ABCDEF", stars=(1000, 8000, 16000))


def block_params(n):
    """Per block of ten: goal factor, boxes, nets, chance of a sixth colour."""
    blk = (n - 1) // 10  # 1 for 11-20 ... 9 for 91-100
    return {
        "factor": 1.0 + 0.06 * (blk - 1),
        "boxes": [0, 0, 0, 2, 3, 4, 5, 6, 7, 8][blk],
        "nets": [0, 0, 2, 2, 3, 3, 4, 4, 5, 5][blk],
        "six": blk >= 4 and n % 3 == 0,
    }


def make(n, pats, plan):
    p = plan.get(str(n), {})
    moves = p.get("moves", 30)
    if n == 18:
        return glove_level(moves)
    if n == 24:
        return windmill_level(moves)
    idx = p.get("pattern", (n - 19) % len(pats))
    folder, src, lv = pats[idx]
    lv = copy.deepcopy(lv)
    bp = block_params(n)
    rng = random.Random(n * 7919)
    lv["Objective"]["imove"] = moves
    scale_goals(lv, p.get("factor", bp["factor"]))
    kinds = kinds_of(lv)
    shape = p.get("shape", n % len(SHAPES))
    if 1 not in kinds and 4 not in kinds:
        apply_shape(lv, SHAPES[shape])
    if 4 not in kinds and 10 not in kinds:
        add_tops(lv, rng, p.get("boxes", bp["boxes"]), p.get("nets", bp["nets"]))
    if p.get("six", bp["six"]) and len(lv["gemSpawnChance"]) == 5:
        lv["gemSpawnChance"]["F"] = 100
    return lv


def dump(lv):
    """The level file layout: one board row per line."""
    board = lv["board"]
    head = {k: v for k, v in lv.items() if k != "board"}
    lines = ["{"]
    for k, v in head.items():
        lines.append(f"  {json.dumps(k)}: {json.dumps(v, ensure_ascii=False)},")
    lines.append('  "board": {')
    lines.append(f'    "visibleSize": {json.dumps(board["visibleSize"])},')
    for i, layer in enumerate(LAYERS):
        rows = ",\n".join("      " + json.dumps(row) for row in board[layer])
        lines.append(f'    "{layer}": [\n{rows}\n    ]' + ("," if i < len(LAYERS) - 1 else ""))
    lines.append("  }")
    lines.append("}")
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--plan", default=str(HERE / "bench" / "levelplan.json"))
    ap.add_argument("--moves-all", type=int, default=0)
    ap.add_argument("--last", type=int, default=100)
    args = ap.parse_args()
    plan = load(args.plan) if Path(args.plan).exists() else {}
    if args.moves_all:
        plan = {k: dict(v, moves=args.moves_all) for k, v in plan.items()}
        for n in range(18, args.last + 1):
            plan.setdefault(str(n), {"moves": args.moves_all})
    pats = patterns()
    for n in range(18, args.last + 1):
        (DATA / "Level" / f"lv{n}.json").write_text(dump(make(n, pats, plan)))
    (HERE / "assets" / "StreamingAssets" / "maxLevel.txt").write_text(f"{args.last}\n")


if __name__ == "__main__":
    main()
