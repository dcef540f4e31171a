# Shared start of the save loops, sourced with the loop's name and BUILD_DIR: sets cli and gen to
# the build's command line and generator and work to a fresh folder removed when the loop exits.
loop_name=$1
build=$2
cli=$build/bin/tessivane-cli
gen=$build/bin/tessivane-gen
for exe in "$cli" "$gen"; do
    [[ -x $exe ]] || { echo "$loop_name: $exe not found" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/$loop_name.XXXXXX")
trap 'rm -rf "$work"' EXIT
