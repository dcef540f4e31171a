#!/bin/sh
# Installs the build into a fresh prefix and checks the desktop integration: the menu entry
# that opens a .was given to it, the icon in the hicolor sizes and the .was file type.
# Usage: check_install.sh BUILD_DIR
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "check_install: $*" >&2; exit 1; }
share=$prefix/share
desktop=$share/applications/tessivane.desktop
mime=$share/mime/packages/tessivane.xml

[ -x "$prefix/bin/tessivane" ] || fail "no bin/tessivane"
[ -f "$desktop" ] || fail "no $desktop"
grep -qx 'Exec=tessivane %f' "$desktop" || fail "the entry does not pass the file: $desktop"
grep -qx 'Icon=tessivane' "$desktop" || fail "the entry names no icon"
grep -qx 'MimeType=application/x-tr4-was;' "$desktop" || fail "the entry takes no .was files"
grep -q '<mime-type type="application/x-tr4-was">' "$mime" || fail "no type in $mime"
grep -q '<glob pattern="\*.was"/>' "$mime" || fail "the type does not match .was"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$desktop"; fi
if command -v xmllint >/dev/null; then xmllint --noout "$mime"; fi

icons=$share/icons/hicolor
for size in 16 22 24 32 48 64 128 256; do
    png=$icons/${size}x${size}/apps/tessivane.png
    [ -f "$png" ] || fail "no $png"
    # The PNG signature, then the IHDR chunk's width and height (big-endian, bytes 16 to 23).
    [ "$(od -An -tx1 -N8 "$png" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is no PNG"
    set -- $(od -An -tu1 -j16 -N8 "$png")
    width=$(( ($1 << 24) + ($2 << 16) + ($3 << 8) + $4 ))
    height=$(( ($5 << 24) + ($6 << 16) + ($7 << 8) + $8 ))
    [ "$width" -eq "$size" ] && [ "$height" -eq "$size" ] || fail "$png is ${width}x$height"
done
svg=$icons/scalable/apps/tessivane.svg
grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$svg" || fail "no $svg"
if command -v xmllint >/dev/null; then xmllint --noout "$svg"; fi
echo "check_install: the menu entry, the .was type and $(ls "$icons" | wc -l) icon folders"
