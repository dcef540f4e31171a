# Shared start of the save loops, sourced with the loop's name and BUILD_DIR: sets cli and gen to
# the build's command line and generator, slow_copy to the test tool that saves with its renames
# slowed down (bench/save_loop_copy.cpp), work to a fresh folder removed when the loop exits,
# and exts to the members' extensions; which_set says which whole set (work/a.* or work/b.*) the
# target work/t.* is, or "mixed".
loop_name=$1
build=$2
cli=$build/bin/tessivane-cli
gen=$build/bin/tessivane-gen
slow_copy=$build/bin/save_loop_copy
for exe in "$cli" "$gen" "$slow_copy"; do
    [[ -x $exe ]] || { echo "$loop_name: $exe not found" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/$loop_name.XXXXXX")
trap 'rm -rf "$work"' EXIT
exts=(was swd sam sfx wad)

which_set() {
    local s
    for s in a b; do
        local same=1 e
        for e in "${exts[@]}"; do cmp -s "$work/$s.$e" "$work/t.$e" || { same=0; break; }; done
        ((same)) && { echo "$s"; return; }
    done
    echo mixed
}
