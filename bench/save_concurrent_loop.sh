#!/usr/bin/env bash
# Starts two `tessivane-cli copy` of different sets onto one target at the same moment, again
# and again, and counts the outcomes: the target must always be one whole set with nothing of
# ours beside it (mixed: goal 0). A saver that found the other holding the set for longer than
# it waits exits 1 with a message; it is counted as refused.
#
#   bench/save_concurrent_loop.sh [BUILD_DIR] (RUNS=100 MIN_BYTES=0: the generator's small sets)
set -uo pipefail

runs=${RUNS:-100}
min_bytes=${MIN_BYTES:-0}
. "$(dirname "$0")/save_loop_setup.sh" save_concurrent_loop "${1:-build}"
size=()
((min_bytes > 0)) && size=(--min-bytes "$min_bytes")
"$gen" --seed 1 "${size[@]}" "$work/a.was" >/dev/null
"$gen" --seed 2 "${size[@]}" "$work/b.was" >/dev/null


whole_a=0 whole_b=0 mixed=0 both_ok=0 refused=0 left=0
for ((i = 0; i < runs; i++)); do
    "$cli" copy "$work/a.was" "$work/t.was" 2>"$work/err.a" &
    pa=$!
    "$cli" copy "$work/b.was" "$work/t.was" 2>"$work/err.b" &
    pb=$!
    wait "$pa"; sa=$?
    wait "$pb"; sb=$?
    ((sa == 0 && sb == 0)) && both_ok=$((both_ok + 1))
    ((sa != 0)) && grep -q 'another save of this set is under way' "$work/err.a" && refused=$((refused + 1))
    ((sb != 0)) && grep -q 'another save of this set is under way' "$work/err.b" && refused=$((refused + 1))
    case $(which_set) in
        a) whole_a=$((whole_a + 1)) ;;
        b) whole_b=$((whole_b + 1)) ;;
        *) mixed=$((mixed + 1)) ;;
    esac
    n=$(find "$work" -maxdepth 1 -name 't.*.tessivane-*' | wc -l)
    ((n > 0)) && left=$((left + 1))
done

echo "rounds: $runs, both savers succeeded: $both_ok, refused after waiting: $refused"
echo "whole set a: $whole_a, whole set b: $whole_b, mixed (goal 0): $mixed, files of ours left (goal 0): $left"
