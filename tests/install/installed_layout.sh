#!/usr/bin/env bash
# Installs a build into a temporary prefix, moves the installed tree elsewhere, and starts
# Quorvel and Firmlift from there offscreen: each must find libtunvex.so in the tree through
# its RUNPATH (nothing of the build on LD_LIBRARY_PATH), name the help page it found in the
# tree, show its main window and end with status 0 (the start trace, QUORVEL_START_TRACE).
#
# installed_layout.sh CMAKE BUILD CC BINDIR LIBDIR INCLUDEDIR DATADIR REAL_LIBRARY SIM_LIB_DIR
set -euo pipefail
cmake=$1 build=$2 cc=$3 bindir=$4 libdir=$5 includedir=$6 datadir=$7 real_library=$8
sim_lib=$9

fail() {
    echo "installed_layout: $*" >&2
    exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$cmake" --install "$build" --prefix "$work/staged" >"$work/install.log" ||
    { cat "$work/install.log" >&2; fail "cmake --install failed"; }
# Nothing in the tree may lean on where it was installed.
mv "$work/staged" "$work/tree"
tree=$work/tree

for file in "$bindir/Quorvel" "$bindir/Firmlift" "$libdir/libtunvex.so" \
    "$includedir/tunvex.h" "$datadir/quorvel/Help_Orvo_Update.html" \
    "$datadir/quorvel/html/index.html" lib/udev/rules.d/70-quorvel.rules \
    "$datadir/applications/quorvel.desktop" "$datadir/applications/firmlift.desktop"; do
    [ -e "$tree/$file" ] || fail "the install has no $file"
done
# The installed library is the real one (the simulated instrument's is for tests only).
cmp -s "$tree/$libdir/libtunvex.so" "$real_library" ||
    fail "$libdir/libtunvex.so is not the build's real library ($real_library)"
[ -z "$(find "$tree" -name '*sim*')" ] || fail "the install holds simulated parts"
# The header stands alone for a C program.
echo '#include <tunvex.h>' | "$cc" -fsyntax-only -x c -I"$tree/$includedir" - ||
    fail "$includedir/tunvex.h does not compile on its own"

for entry in "$tree/$datadir"/applications/*.desktop; do
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$entry" || fail "$entry is not a valid desktop entry"
    fi
    exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    [ -x "$tree/$bindir/$exec_name" ] || fail "$entry starts '$exec_name', not an installed program"
done

canonical() { realpath -e "$1" 2>/dev/null || echo "(none: $1)"; }
# Where the dynamic loader finds libtunvex.so for PROGRAM, in the environment given after it.
loaded_from() {
    local program=$1
    shift
    env "$@" ldd "$program" | awk '$1 ~ /^libtunvex\.so/ { print ($3 == "not" ? "nowhere" : $3) }'
}

check_program() {
    local name=$1 help_page=$2
    local program=$tree/$bindir/$name
    local library
    library=$(canonical "$tree/$libdir/libtunvex.so")
    # The program's own search path, not the environment's, finds the library in the tree.
    local found
    found=$(loaded_from "$program" -u LD_LIBRARY_PATH)
    [ "$(canonical "$found")" = "$library" ] ||
        fail "$name finds libtunvex.so $found, not in the installed tree ($library)"
    # ... as a RUNPATH, so the simulated instrument's library still goes first when
    # LD_LIBRARY_PATH names it (scripts/run --simulated, the tests).
    found=$(loaded_from "$program" LD_LIBRARY_PATH="$sim_lib")
    [ "$(canonical "$(dirname "$found")")" = "$(canonical "$sim_lib")" ] ||
        fail "with LD_LIBRARY_PATH=$sim_lib, $name still loads '$found'"

    local home=$work/home-$name
    mkdir -p "$home"
    local status=0
    env -u LD_LIBRARY_PATH HOME="$home" XDG_CONFIG_HOME="$home/.config" \
        XDG_DATA_HOME="$home/.local/share" QT_QPA_PLATFORM=offscreen QUORVEL_START_TRACE=1 \
        timeout 120 "$program" >"$work/$name.out" 2>"$work/$name.err" </dev/null || status=$?
    if [ "$status" -ne 0 ]; then
        cat "$work/$name.err" >&2
        fail "the installed $name ended with status $status"
    fi
    grep -q '^start-trace shown ' "$work/$name.err" ||
        { cat "$work/$name.err" >&2; fail "the installed $name did not show its main window"; }
    local page
    page=$(sed -n 's/^start-trace file help-page //p' "$work/$name.err")
    [ "$(canonical "$page")" = "$(canonical "$tree/$help_page")" ] ||
        fail "the installed $name looks for its help page at '$page', not $help_page in the tree"
    echo "$name: library $library, help page $page"
}

check_program Quorvel "$datadir/quorvel/html/index.html"
check_program Firmlift "$datadir/quorvel/Help_Orvo_Update.html"
