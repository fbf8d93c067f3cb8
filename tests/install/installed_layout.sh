#!/usr/bin/env bash
# Makes an installed tree of a build and starts Quorvel and Firmlift from it offscreen: each
# must find libtunvex.so in the tree through its RUNPATH (nothing of the build on
# LD_LIBRARY_PATH), name the help page it found in the tree, show its main window and end
# with status 0 (the start trace, QUORVEL_START_TRACE).
#   install  the tree is cmake --install into a temporary prefix, moved elsewhere afterwards
#   package  the tree is what cpack -G DEB packs (prefix /usr), unpacked; the package must
#            declare its dependencies
#
# installed_layout.sh MODE CMAKE CPACK BUILD CC BINDIR LIBDIR INCLUDEDIR DATADIR REAL_LIBRARY
#                     SIM_LIB_DIR
set -euo pipefail
mode=$1 cmake=$2 cpack=$3 build=$4 cc=$5 bindir=$6 libdir=$7 includedir=$8 datadir=$9
real_library=${10} sim_lib=${11}

fail() {
    echo "installed_layout ($mode): $*" >&2
    exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
case $mode in
install)
    "$cmake" --install "$build" --prefix "$work/staged" >"$work/install.log" ||
        { cat "$work/install.log" >&2; fail "cmake --install failed"; }
    # Nothing in the tree may lean on where it was installed.
    mv "$work/staged" "$work/tree"
    tree=$work/tree
    cp "$real_library" "$work/real-library"
    ;;
package)
    (cd "$build" && "$cpack" -G DEB -B "$work/package") >"$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
    packages=("$work"/package/*.deb)
    [ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || fail "cpack made no single .deb"
    deb=${packages[0]}
    for field in Package Version Maintainer Description Section; do
        [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the package has no $field"
    done
    # The libraries the programs load come from these packages, and Qt's platform plugin
    # (loaded at run time, so named outright).
    depends=$(dpkg-deb -f "$deb" Depends)
    for needed in libqt6widgets6 libqt6gui6 libqt6core6 libhidapi-hidraw0 qt6-qpa-plugins; do
        [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "the package does not depend on $needed ($depends)"
    done
    dpkg-deb -x "$deb" "$work/unpacked"
    tree=$work/unpacked/usr
    # The package's files are stripped.
    strip -o "$work/real-library" "$real_library"
    ;;
*) fail "unknown mode" ;;
esac

for file in "$bindir/Quorvel" "$bindir/Firmlift" "$libdir/libtunvex.so" \
    "$includedir/tunvex.h" "$datadir/quorvel/Help_Orvo_Update.html" \
    "$datadir/quorvel/html/index.html" lib/udev/rules.d/70-quorvel.rules \
    "$datadir/applications/quorvel.desktop" "$datadir/applications/firmlift.desktop" \
    "$datadir/icons/hicolor/scalable/apps/quorvel.svg" \
    "$datadir/icons/hicolor/scalable/apps/firmlift.svg"; do
    [ -e "$tree/$file" ] || fail "the tree has no $file"
done
# The installed library is the real one (the simulated instrument's is for tests only).
cmp -s "$tree/$libdir/libtunvex.so" "$work/real-library" ||
    fail "$libdir/libtunvex.so is not the build's real library ($real_library)"
[ -z "$(find "$tree" -name '*sim*')" ] || fail "the tree holds simulated parts"
# The header stands alone for a C program.
echo '#include <tunvex.h>' | "$cc" -fsyntax-only -x c -I"$tree/$includedir" - ||
    fail "$includedir/tunvex.h does not compile on its own"

for entry in "$tree/$datadir"/applications/*.desktop; do
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$entry" || fail "$entry is not a valid desktop entry"
    fi
    exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    [ -x "$tree/$bindir/$exec_name" ] || fail "$entry starts '$exec_name', not an installed program"
    # The icon it names is installed with it, in the hicolor theme, as an SVG image or a PNG.
    icon_name=$(sed -n 's/^Icon=//p' "$entry")
    [ -n "$icon_name" ] || fail "$entry names no icon"
    icons=$(find "$tree/$datadir/icons/hicolor" -path "*/apps/$icon_name.svg" -o \
        -path "*/apps/$icon_name.png" 2>/dev/null)
    [ -n "$icons" ] || fail "$entry names the icon '$icon_name', which is not installed"
    for icon in $icons; do
        case $icon in
        *.svg)
            grep -q '<svg[ >]' "$icon" || fail "$icon is not an SVG image"
            if command -v xmllint >/dev/null; then
                xmllint --noout "$icon" || fail "$icon is not well-formed"
            fi
            ;;
        *.png) [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
            fail "$icon is not a PNG image" ;;
        esac
    done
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
