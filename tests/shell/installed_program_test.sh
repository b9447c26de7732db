#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks the XDG layout and the menu entry, then runs
# the installed binary on the X display: it must map a window titled "ZELMAR Sphere Studio" and
# end with 0 on SIGTERM.
#   installed_program_test.sh BUILD_DIR
set -euo pipefail
build=$1
scratch=$(mktemp -d /tmp/zss-install-test.XXXXXX)
pid=
xvfb=
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null || true
    fi
    if [ -n "$xvfb" ]; then
        kill -TERM "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
    echo "installed_program_test: $*" >&2
    exit 1
}

prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" || fail "cmake --install failed"
for f in bin/zelmar-sphere-studio \
         share/applications/zelmar-sphere-studio.desktop \
         share/icons/hicolor/scalable/apps/zelmar-sphere-studio.svg \
         share/zelmar-sphere-studio/resources/shaders/Expander.vsh \
         share/zelmar-sphere-studio/resources/strings/Localizable.json; do
    [ -e "$prefix/$f" ] || fail "missing $f"
done
desktop-file-validate "$prefix/share/applications/zelmar-sphere-studio.desktop" \
    || fail "the menu entry does not validate"
grep -qx "Exec=zelmar-sphere-studio" "$prefix/share/applications/zelmar-sphere-studio.desktop"

# An X server of its own, as the other whole-program tests have: the run's shared one serves many
# programs at once, and one it lost would fail this test for nothing of the program's.
command -v Xvfb >/dev/null || fail "no Xvfb (run through scripts/test)"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 1 600); do
    [ -s "$scratch/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
done
[ -s "$scratch/display" ] || { cat "$scratch/xvfb.log" >&2; fail "Xvfb did not start"; }
export DISPLAY=:$(head -n 1 "$scratch/display")
mkdir -p "$scratch/home"
# From a folder of its own, so nothing is found beside the build tree.
env -C "$scratch" HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" QT_QPA_PLATFORM=xcb \
    SDL_AUDIODRIVER=dummy "$prefix/bin/zelmar-sphere-studio" >"$scratch/run.log" 2>&1 &
pid=$!
# The program's main window: its title and class, at 800x600 (the splash shares the title, Qt's
# leader window has no class).
window_id() {
    xwininfo -root -tree 2>/dev/null |
        awk '/"ZELMAR Sphere Studio": \("zelmar-sphere-studio"/ && / 800x600\+/ {print $1; exit}'
}
mapped=
deadline=$((SECONDS + 60))
while [ "$SECONDS" -lt "$deadline" ]; do
    id=$(window_id)
    if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then
        mapped=1
        break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
[ -n "$mapped" ] || { cat "$scratch/run.log" >&2; fail "no window titled ZELMAR Sphere Studio was mapped"; }
geometry=$(xwininfo -id "$id" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
[ "$geometry" = "800x600" ] || fail "the window is $geometry, not 800x600"
kill -TERM "$pid"
code=0
wait "$pid" || code=$?
pid=
[ "$code" -eq 0 ] || { cat "$scratch/run.log" >&2; fail "SIGTERM ended the program with $code"; }
if grep -q "KitImages: no image\|KitStrings" "$scratch/run.log"; then
    cat "$scratch/run.log" >&2
    fail "the installed program did not find its resources"
fi
echo "installed_program_test: ok"
