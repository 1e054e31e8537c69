#!/usr/bin/env bash
# Builds the Debian package of a configured and built tree, unpacks it into an
# empty root and starts the unpacked program there.
#
#   install_and_start.sh CPACK CPACK_CONFIG WORK_DIR
set -euo pipefail

cpack=$1 config=$2 work=$3
title='Кловерин'

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"

# 1. The package.
"$cpack" --config "$config" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack could not build the package"; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, found: ${debs[*]}"
deb=${debs[0]}
echo "package: $(basename "$deb")"

[ "$(dpkg-deb -f "$deb" Package)" = kloverin ] || fail "package name is not kloverin"
depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6widgets6 libqt6gui6 libqt6core6 fonts-dejavu-core; do
    grep -Eq "(^|, )$p( |,|$)" <<<"$depends" || fail "Depends lacks $p: $depends"
done
grep -q qt6-translations-l10n <<<"$(dpkg-deb -f "$deb" Recommends)" ||
    fail "Recommends lacks qt6-translations-l10n"

# 2. Unpacked into an empty root: the program, its desktop entry and icons,
# and nothing else.
root=$work/root
dpkg -x "$deb" "$root"
expected='usr/bin/kloverin
usr/share/applications/kloverin.desktop
usr/share/icons/hicolor/256x256/apps/kloverin.png
usr/share/icons/hicolor/scalable/apps/kloverin.svg'
actual=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$expected" ] || fail "package contents differ from the expected ones:
$actual"
desktop=$root/usr/share/applications/kloverin.desktop
for line in "Name=$title" 'Exec=kloverin' 'Icon=kloverin' 'Terminal=false' 'Categories=Office;'; do
    grep -qxF "$line" "$desktop" || fail "desktop entry lacks '$line'"
done
# PNG header: width and height (big-endian, at bytes 16..23) must be 256.
size=$(od -An -tx1 -j16 -N8 "$root/usr/share/icons/hicolor/256x256/apps/kloverin.png" | tr -d ' \n')
[ "$size" = 0000010000000100 ] || fail "the PNG icon is not 256x256 (header $size)"

program=$root/usr/bin/kloverin
[ -x "$program" ] || fail "no executable program in the package"
cd "$work"

# 3. Offscreen: the unpacked program starts and keeps running.
rc=0
HOME=$work QT_QPA_PLATFORM=offscreen timeout 3 "$program" >"$work/offscreen.log" 2>&1 || rc=$?
[ $rc -eq 124 ] || { cat "$work/offscreen.log" >&2; fail "offscreen, the program ended by itself with status $rc"; }
echo "offscreen: the program ran until stopped"

# 4. On a virtual X display: its main window appears, with the title, and the
# program is still running then.
cat >"$work/window.sh" <<'INNER'
#!/usr/bin/env bash
set -u
program=$1 title=$2
QT_QPA_PLATFORM=xcb "$program" &
pid=$!
found=
for _ in $(seq 1 600); do
    kill -0 "$pid" 2>/dev/null || break
    found=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n1)
    [ -n "$found" ] && break
    sleep 0.1
done
sleep 0.5
name=
[ -n "$found" ] && name=$(xdotool getwindowname "$found" 2>/dev/null)
alive=no
kill -0 "$pid" 2>/dev/null && alive=yes
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
if [ -z "$found" ]; then
    echo "no visible window titled '$title' appeared (program running: $alive)" >&2
    xwininfo -root -tree >&2 2>/dev/null || true
    exit 1
fi
[ "$alive" = yes ] || { echo "the program ended after showing its window" >&2; exit 1; }
echo "window $found shown: $name"
INNER
# The server takes the first free display number itself and writes it once it takes
# connections (-displayfd): a number picked beforehand, as xvfb-run -a does, can be taken
# meanwhile by another server starting on the machine.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
# A deadline only: the number comes once the server is up.
for _ in $(seq 1 600); do
    grep -q . "$work/display" 2>/dev/null && break
    kill -0 "$xvfb" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
    sleep 0.1
done
display=$(head -n1 "$work/display")
[ -n "$display" ] || { cat "$work/xvfb.log" >&2; fail "Xvfb told no display number"; }
HOME=$work DISPLAY=":$display" bash "$work/window.sh" "$program" "$title" \
    >"$work/window.log" 2>&1 ||
    { cat "$work/window.log" >&2; fail "the main window of the unpacked program did not show"; }
cat "$work/window.log"
echo "PASS: the package installs and its program shows its main window"
