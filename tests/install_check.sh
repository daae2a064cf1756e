#!/bin/sh
# Installs the build in $2 with the cmake in $1 into a scratch prefix and
# checks what lands there: the program under games/, the demo under
# share/games/vorlo/demo without logs or caches, the manual in section 6 with
# exactly the options the program's --help lists; and the installed program
# runs a copy of the installed demo.
set -e
cmake=$1
build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" > /dev/null
program=$prefix/games/vorlo
demo=$prefix/share/games/vorlo/demo
manual=$prefix/share/man/man6/vorlo.6
fail() { echo "install check: $*" >&2; exit 1; }
[ -x "$program" ] || fail "no program at $program"
[ -f "$demo/autoexec.qz" ] && [ -f "$demo/demo.pk3" ] || fail "no demo at $demo"
[ -f "$manual" ] || fail "no manual at $manual"
if find "$demo" -name '*.log' -o -name '*.im1' -o -name 'dirlist.txt' | grep -q .; then
    fail "logs or caches installed with the demo"
fi
usage=$("$program" --help 2>&1 | grep -o -- '--[a-z][a-z-]*' | sort -u)
listed=$(grep '^\.[BT]' "$manual" | sed 's/\\-/-/g' | grep -o -- '--[a-z][a-z-]*' | sort -u)
[ "$usage" = "$listed" ] || fail "manual options differ from --help:
$(printf '%s\n' "$usage" > "$prefix/u"; printf '%s\n' "$listed" > "$prefix/l"; diff "$prefix/u" "$prefix/l")"
cp -r "$demo" "$prefix/play"
"$program" --headless --frames 3 "$prefix/play" > /dev/null 2>&1 || fail "the installed demo did not run"
echo "install check: ok"
