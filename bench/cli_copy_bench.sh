#!/usr/bin/env bash
# Times `tessivane-cli copy` of a generated object set of at least 50 MB against `cp` of its
# five files, alternating the two, and prints the ratio of the medians (goal: within 2x).
# Builds nothing: pass the build folder that holds bin/tessivane-cli and bin/tessivane-gen.
#
#   bench/cli_copy_bench.sh [BUILD_DIR] (default: build; RUNS=7 and MIN_BYTES=52428800 by default)
set -euo pipefail

build=${1:-build}
runs=${RUNS:-7}
min_bytes=${MIN_BYTES:-52428800}
cli=$build/bin/tessivane-cli
gen=$build/bin/tessivane-gen
for exe in "$cli" "$gen"; do
    if [[ ! -x $exe ]]; then
        echo "cli_copy_bench: $exe not found; build the targets tessivane-cli and tessivane-gen" >&2
        exit 1
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/cli-copy-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$gen" --seed 1 --min-bytes "$min_bytes" "$work/set.was"
members=("$work"/set.was "$work"/set.swd "$work"/set.sam "$work"/set.sfx "$work"/set.wad)
bytes=$(cat "${members[@]}" | wc -c)
cat "${members[@]}" >/dev/null  # both start from a warm page cache

now() { date +%s%N; }
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

cli_ns=() cp_ns=() cp_sync_ns=() dd_ns=()
for ((i = 0; i < runs; i++)); do
    rm -rf "$work"/out.* "$work/cp" "$work/dd"
    mkdir "$work/cp" "$work/dd"
    t0=$(now)
    "$cli" copy "$work/set.was" "$work/out.was"
    t1=$(now)
    cp "${members[@]}" "$work/cp/"
    t2=$(now)
    # The command line flushes each member to disk before it renames it into place; cp does not.
    sync "$work"/cp/set.*
    t3=$(now)
    # cp copies inside the kernel (copy_file_range); dd moves the same bytes through user
    # space in large blocks, the floor for any program that reads and writes them.
    for f in "${members[@]}"; do dd if="$f" of="$work/dd/${f##*/}" bs=16M status=none; done
    t4=$(now)
    cli_ns+=($((t1 - t0)))
    cp_ns+=($((t2 - t1)))
    cp_sync_ns+=($((t3 - t1)))
    dd_ns+=($((t4 - t3)))
    cmp -s "$work/set.wad" "$work/out.wad" || { echo "cli_copy_bench: copy differs" >&2; exit 1; }
done

cli_med=$(median "${cli_ns[@]}")
cp_med=$(median "${cp_ns[@]}")
cp_sync_med=$(median "${cp_sync_ns[@]}")
dd_med=$(median "${dd_ns[@]}")
awk -v bytes="$bytes" -v runs="$runs" -v cli="$cli_med" -v cp="$cp_med" -v cps="$cp_sync_med" \
    -v dd="$dd_med" 'BEGIN {
    printf "set: %.1f MB in five files, %d runs each, alternating (medians)\n", bytes / 1e6, runs
    printf "tessivane-cli copy  %8.1f ms\n", cli / 1e6
    printf "cp                  %8.1f ms\n", cp / 1e6
    printf "cp + sync           %8.1f ms\n", cps / 1e6
    printf "dd, 16 MB blocks    %8.1f ms\n", dd / 1e6
    printf "ratio copy / cp:        %.2f (goal within 2)\n", cli / cp
    printf "ratio copy / cp + sync: %.2f\n", cli / cps
    printf "ratio copy / dd:        %.2f\n", cli / dd
}'
