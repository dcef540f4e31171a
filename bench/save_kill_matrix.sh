#!/usr/bin/env bash
# Kills `tessivane-cli` at every call of the system calls that change a set (strace's
# inject=SYSCALL:signal=SIGKILL:when=N, N = 1, 2, ... until the command runs through) in two
# situations, and counts what each kill left:
#   over-leftovers  a save of set c over a set that a save of b, killed in the middle of
#                   replacing the members, left mixed (two overlapping saves)
#   recover         `recover` (finishing or undoing) of such a mixed set, then `recover` in the
#                   other direction
# After each kill the set must be one whole set, or refused by a load (its record says so); then
# `recover` must give one whole set with nothing of ours beside it.
#   silent     a mixed set that a load does not refuse (goal 0)
#   failed     a recovery that did not give one whole set, or left files of ours (goal 0)
#
#   bench/save_kill_matrix.sh [BUILD_DIR]   (needs strace: scripts/install-deps)
set -uo pipefail

. "$(dirname "$0")/save_loop_setup.sh" save_kill_matrix "${1:-build}"
command -v strace >/dev/null || { echo "save_kill_matrix: strace is not installed" >&2; exit 1; }
for s in a b c; do "$gen" --seed "$((RANDOM % 1000 + 1))" "$work/$s.was" >/dev/null; done
syscalls=(rename unlink fsync openat write flock)

# Which whole set (a, b or c) the target is, or "mixed".
which_set() {
    local s
    for s in a b c; do
        local same=1 e
        for e in "${exts[@]}"; do cmp -s "$work/$s.$e" "$work/t.$e" || { same=0; break; }; done
        ((same)) && { echo "$s"; return; }
    done
    echo mixed
}
put_set() { for e in "${exts[@]}"; do cp "$work/$1.$e" "$work/t.$e"; done; }
ours() { find "$work" -maxdepth 1 -name 't.*.tessivane-*' ! -name '*.tessivane-lock' | wc -l; }
has_record() { find "$work" -maxdepth 1 -name 't.was.tessivane-commit-*' | grep -q .; }
reset() {
    rm -f "$work"/t.*
    put_set a
}
# Runs the command line under strace, killed at the n-th call of syscall; 0 when it was killed.
killed_at() {
    local syscall=$1 n=$2
    shift 2
    # In a subshell of its own, so that the shell's "Killed" notice goes nowhere.
    (strace -f -o /dev/null -e trace="$syscall" -e inject="$syscall":signal=SIGKILL:when="$n" \
        "$cli" "$@" >/dev/null 2>&1; exit $?) 2>/dev/null
    (($? >= 128))
}
# A mixed set left by a save of b over a, killed at its third rename (two members replaced).
mixed_by_b() {
    reset
    killed_at rename 3 copy "$work/b.was" "$work/t.was"
}

cases=0 silent=0 failed=0 refused=0
check_after_kill() {
    cases=$((cases + 1))
    if [[ $(which_set) == mixed ]]; then
        if "$cli" objects "$work/t.was" >/dev/null 2>&1; then
            silent=$((silent + 1))
        else
            refused=$((refused + 1))
        fi
    fi
}
# Recovers in direction $1 (old or new); the set must then be whole with nothing of ours left.
check_recover() {
    local args=()
    [[ $1 == old ]] && args=(--old)
    "$cli" recover "$work/t.was" "${args[@]}" >/dev/null 2>&1
    if [[ $(which_set) == mixed || $(ours) -ne 0 ]]; then
        failed=$((failed + 1))
        echo "failed: $2"
    fi
}

for syscall in "${syscalls[@]}"; do
    for ((n = 1; ; n++)); do
        mixed_by_b
        killed_at "$syscall" "$n" copy "$work/c.was" "$work/t.was" || break
        check_after_kill
        direction=new
        ((n % 2)) && direction=old
        check_recover "$direction" "over-leftovers $syscall $n, recover $direction"
    done
done
over=$cases

for first in old new; do
    for syscall in "${syscalls[@]}"; do
        for ((n = 1; ; n++)); do
            mixed_by_b
            args=()
            [[ $first == old ]] && args=(--old)
            killed_at "$syscall" "$n" recover "$work/t.was" "${args[@]}" || break
            check_after_kill
            second=old
            [[ $first == old ]] && second=new
            check_recover "$second" "recover $first killed at $syscall $n, then $second"
        done
    done
done

echo "kills: $cases ($over over a set a killed save left mixed, $((cases - over)) of recover)"
echo "mixed sets refused by a load: $refused"
echo "silent mixed sets (goal 0): $silent"
echo "recoveries that did not give one whole set (goal 0): $failed"
