#!/bin/sh
# Tries the Windows command line under Wine, in a folder and with set names outside ASCII:
# a generated set is listed, copied byte for byte and checked; a missing set is named in the
# message as given; the output has "\n" line ends. Given a Linux build folder as well, the
# listings (plain and JSON) must be the same bytes from both builds.
#
#   tests/cli/windows_smoke.sh BUILD_WINDOWS [BUILD_LINUX]
set -eu

win=$(cd "$1" && pwd)
linux=""
if [ $# -ge 2 ] && [ -x "$2/bin/tessivane-cli" ]; then linux=$(cd "$2" && pwd); fi
export WINEPREFIX="${WINEPREFIX:-$win/wine}" WINEDEBUG=-all
# Wine reads the arguments in the locale's encoding: UTF-8 for the names below.
export LC_ALL=C.UTF-8

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
folder="Ünïcødé/水"
mkdir -p "$folder" cfg
set_was="$folder/水 set.was"

fail() {
    echo "windows smoke: $*" >&2
    exit 1
}
wcli() { wine "$win/bin/tessivane-cli.exe" "$@"; }
lcli() { XDG_CONFIG_HOME="$work/cfg" "$linux/bin/tessivane-cli" "$@"; }
cr=$(printf '\r')

wine "$win/bin/tessivane-gen.exe" --seed 7 --moveables 6 --max-anims 4 "$set_was" ||
    fail "tessivane-gen.exe failed"
for ext in was swd sam sfx wad; do
    [ -s "$folder/水 set.$ext" ] || fail "the generator wrote no $folder/水 set.$ext"
done

wcli objects "$set_was" >objects.txt || fail "objects failed"
[ "$(wc -l <objects.txt)" -eq 6 ] || fail "objects listed $(wc -l <objects.txt) moveables, not 6"
wcli anims "$set_was" 0 >anims.txt || fail "anims failed"
[ -s anims.txt ] || fail "anims listed nothing"
wcli anims "$set_was" 0 --json >anims.json || fail "anims --json failed"
wcli check "$set_was" --json >check.json || fail "check --json failed"
if grep -q "$cr" objects.txt anims.txt anims.json check.json; then
    fail "the output has \\r\\n line ends"
fi

copy="$folder/Copie été"
wcli copy "$set_was" "$copy" || fail "copy failed"
for ext in was swd sam sfx wad; do
    cmp "$folder/水 set.$ext" "$copy.$ext" || fail "the copy's .$ext differs"
done

status=0
wcli objects "$folder/absent 水.was" 2>missing.txt || status=$?
[ "$status" -eq 1 ] || fail "a missing set gave exit status $status, not 1"
grep -qF "absent 水.was" missing.txt || fail "the message does not name the set: $(cat missing.txt)"

if [ -n "$linux" ]; then
    lcli objects "$set_was" | cmp - objects.txt || fail "objects differs from the Linux build"
    lcli anims "$set_was" 0 | cmp - anims.txt || fail "anims differs from the Linux build"
    lcli anims "$set_was" 0 --json | cmp - anims.json || fail "anims --json differs from Linux"
    lcli check "$set_was" --json | cmp - check.json || fail "check --json differs from Linux"
fi
echo "windows smoke: passed${linux:+ (output identical to the Linux build)}"
