#!/usr/bin/env bash
# Records what a build shows a player and a test (the event file of every
# shipped level on seeds 1 to 5, and pictures of levels and their windows) and
# compares two such records byte for byte. A speed-up must leave both alike.
#
#   bench/playcompare.sh record BINARY OUTDIR      record with a built swapstead
#   bench/playcompare.sh baseline COMMIT OUTDIR    build COMMIT in a scratch copy, record it
#   bench/playcompare.sh compare DIR_A DIR_B       exit 1 (naming each file) when they differ
#   bench/playcompare.sh check BASELINE_DIR        record this worktree's default build, compare
#
# SEEDS (default "1 2 3 4 5") and JOBS (default 6) can be set in the environment.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seeds=${SEEDS:-"1 2 3 4 5"}
jobs=${JOBS:-6}
# A fixed start time, so nothing hangs on the day the run happens.
now=1767225600

levels() {  # "N" for normal levels, "N hard" for ladder levels
    local assets=$1
    local normal hard
    normal=$(tr -dc '0-9' <"$assets/StreamingAssets/maxLevel.txt")
    hard=$(ls "$assets/Resources/Data/DifficultLevel" | grep -c '^lv[0-9]*\.json$')
    for ((n = 1; n <= normal; ++n)); do echo "$n"; done
    for ((n = 1; n <= hard; ++n)); do echo "$n hard"; done
}

# One job line: kind level hard seed
run_one() {
    local bin=$1 out=$2 kind=$3 level=$4 hard=$5 seed=$6
    local d flag="" tag="L$level"
    d=$(mktemp -d)
    if [ "$hard" = hard ]; then flag=--hard; tag="H$level"; fi
    case $kind in
        events)
            "$bin" --headless --level "$level" $flag --seed "$seed" --now $now --autoplay \
                --events "$out/events/$tag-s$seed.jsonl" --data-dir "$d" >"$out/events/$tag-s$seed.out" 2>/dev/null || true ;;
        end)  # the window the level ends on
            "$bin" --headless --level "$level" $flag --seed "$seed" --now $now --autoplay \
                --screenshot "$out/shots/$tag-end.png" --data-dir "$d" >/dev/null 2>&1 || true ;;
        start)  # the level's first frame and the windows of its start
            for f in 1 40 200; do
                "$bin" --headless --level "$level" $flag --seed "$seed" --now $now --frames $f \
                    --screenshot "$out/shots/$tag-f$f.png" --data-dir "$d" >/dev/null 2>&1 || true
            done ;;
        scene)
            "$bin" --headless --scene "$level" --seed "$seed" --now $now --frames 60 \
                --screenshot "$out/shots/scene-$level.png" --data-dir "$d" >/dev/null 2>&1 || true ;;
    esac
    rm -rf "$d"
}
export -f run_one
export now

record() {
    local bin out assets
    bin=$(realpath "$1") out=$2
    assets=${ASSETS:-$here/assets}
    mkdir -p "$out/events" "$out/shots"
    out=$(realpath "$out")
    {
        levels "$assets" | while read -r level hard; do
            for s in $seeds; do echo "events $level ${hard:--} $s"; done
            echo "end $level ${hard:--} 1"
            echo "start $level ${hard:--} 1"
        done
        for scene in MainScene WindowsDemo Demo; do echo "scene $scene - 1"; done
    } | xargs -P "$jobs" -L 1 bash -c 'run_one "$0" "$1" "$2" "$3" "$4" "$5"' "$bin" "$out"
    echo "recorded $(ls "$out/events" | grep -c jsonl) event files and $(ls "$out/shots" | wc -l) pictures in $out"
}

compare() {
    local a=$1 b=$2 bad=0 f
    for f in $(cd "$a" && find . -type f | sort); do
        if [ ! -f "$b/$f" ]; then echo "missing in $b: $f"; bad=1
        elif ! cmp -s "$a/$f" "$b/$f"; then echo "differs: $f"; bad=1; fi
    done
    for f in $(cd "$b" && find . -type f | sort); do
        [ -f "$a/$f" ] || { echo "missing in $a: $f"; bad=1; }
    done
    if [ $bad = 0 ]; then echo "identical: $(cd "$a" && find . -type f | wc -l) files"; fi
    return $bad
}

case ${1:-} in
    record) record "$2" "$3" ;;
    baseline)
        commit=$2 out=$3
        src=$(mktemp -d)
        git -C "$here" archive "$commit" | tar -x -C "$src"
        export CCACHE_BASEDIR=${CCACHE_BASEDIR:-/work} CCACHE_NOHASHDIR=1
        (cd "$src" && cmake --preset default >/dev/null && cmake --build --preset default -j "$jobs" --target swapstead >/dev/null)
        ASSETS="$src/assets" record "$src/build/default/app/swapstead" "$out"
        rm -rf "$src" ;;
    compare) compare "$2" "$3" ;;
    check)
        tmp=$(mktemp -d)
        record "$here/build/default/app/swapstead" "$tmp" >/dev/null
        compare "$2" "$tmp" && rm -rf "$tmp" ;;
    *) sed -n '2,11p' "$0"; exit 2 ;;
esac
