#!/usr/bin/env bash
# Kills a copy of a large set (bench/save_loop_copy: the save `tessivane-cli copy` makes) over another set at random moments, the rename
# phase slowed down so that many kills land inside it, and counts what each kill left:
#   whole      the target is the whole old or the whole new set, nothing of ours beside it
#   recorded   a kill while the members were being replaced: the set on disk is mixed and the
#              save's record says so; loading refuses, and recover must give a whole set
#   leftovers  files of ours were left; detected = `objects` refused the set naming them
#   silent     a mixed set with no record, or leftovers that loading did not report (goal 0)
# After every kill `recover` runs (finishing or undoing at random) and must leave one whole
# set with nothing of ours beside it (failed recoveries: goal 0).
#
#   bench/save_crash_loop.sh [BUILD_DIR] (RUNS=50 MIN_BYTES=20000000 RENAME_DELAY_MS=20)
set -uo pipefail

runs=${RUNS:-50}
min_bytes=${MIN_BYTES:-20000000}
delay=${RENAME_DELAY_MS:-20}
. "$(dirname "$0")/save_loop_setup.sh" save_crash_loop "${1:-build}"
"$gen" --seed 1 --min-bytes "$min_bytes" "$work/a.was" >/dev/null
"$gen" --seed 2 --min-bytes "$min_bytes" "$work/b.was" >/dev/null
for e in "${exts[@]}"; do cp "$work/a.$e" "$work/t.$e"; done

ours() { find "$work" -maxdepth 1 -name 't.*.tessivane-*' ! -name '*.tessivane-lock' | wc -l; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# One uninterrupted copy tells how long a kill may wait.
t0=$(now_ms)
"$slow_copy" --rename-delay-ms "$delay" "$work/b.was" "$work/t.was" 2>/dev/null
span=$(($(now_ms) - t0))
for e in "${exts[@]}"; do cp "$work/a.$e" "$work/t.$e"; done

whole=0 recorded=0 leftovers=0 detected=0 silent=0 recover_failed=0
for ((i = 0; i < runs; i++)); do
    src=a
    [[ $(which_set) == a ]] && src=b
    "$slow_copy" --rename-delay-ms "$delay" "$work/$src.was" "$work/t.was" >/dev/null 2>&1 &
    pid=$!
    sleep "$(awk -v s="$span" -v r="$RANDOM" 'BEGIN { printf "%.3f", s * r / 32768 / 1000 }')"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null

    state=$(which_set)
    n=$(ours)
    has_record=$(find "$work" -maxdepth 1 -name 't.was.tessivane-commit-*' | wc -l)
    if [[ $state != mixed && $n -eq 0 ]]; then whole=$((whole + 1)); fi
    if ((has_record > 0)); then recorded=$((recorded + 1)); fi
    if [[ $state == mixed && $has_record -eq 0 ]]; then silent=$((silent + 1)); fi
    if ((n > 0)); then
        leftovers=$((leftovers + 1))
        if ! "$cli" objects "$work/t.was" >/dev/null 2>"$work/err" &&
            grep -q 'cut short' "$work/err"; then
            detected=$((detected + 1))
        else
            silent=$((silent + 1))
        fi
    fi
    old=()
    ((RANDOM % 2)) && old=(--old)
    "$cli" recover "$work/t.was" "${old[@]}" >/dev/null 2>&1
    if [[ $(which_set) == mixed || $(ours) -ne 0 ]]; then
        recover_failed=$((recover_failed + 1))
        for e in "${exts[@]}"; do cp "$work/a.$e" "$work/t.$e"; done
        rm -f "$work"/t.*.tessivane-*
    fi
done

echo "kills: $runs (one copy: ${span} ms, renames slowed by ${delay} ms each)"
echo "whole set, nothing left: $whole"
echo "stopped while replacing (mixed on disk, recorded, refused by load): $recorded"
echo "leftovers: $leftovers, detected: $detected"
echo "silent (mixed without record, or leftovers not reported; goal 0): $silent"
echo "recoveries that did not give one whole set (goal 0): $recover_failed"
