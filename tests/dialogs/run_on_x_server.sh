#!/usr/bin/env bash
# Runs a test program on an X server of its own: Xvfb on a free display, with
# no window manager, for tests that need what the offscreen platform lacks
# (the focus of a real window system). The server goes when the program
# ends; a program that hangs is stopped after the bound below.
# Usage: run_on_x_server.sh PROGRAM [ARGUMENTS...]
set -euo pipefail

bound_seconds="${ZEMBRA_X_TEST_BOUND:-840}"
work="$(mktemp -d)"
server=""
program=""
cleanup() {
  if [ -n "$program" ]; then
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
  fi
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# Xvfb picks a free display itself and writes its number to the descriptor,
# within a second; a machine busy with other work is given a minute.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1600x1000x24 3>"$work/display" 2>"$work/server.log" &
server=$!
for _ in $(seq 600); do
  [ -s "$work/display" ] && break
  if ! kill -0 "$server" 2>/dev/null; then
    cat "$work/server.log" >&2
    echo "run_on_x_server: Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "run_on_x_server: Xvfb gave no display" >&2
  exit 1
fi

# A home of its own, and no desktop whose native file panels Qt would use.
mkdir -p "$work/home"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION WAYLAND_DISPLAY
export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME= HOME="$work/home" \
  XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
# In the background, so that a signal to this script reaches the cleanup at
# once (timeout runs the program in a process group of its own).
timeout --kill-after=10 "$bound_seconds" "$@" &
program=$!
status=0
wait "$program" || status=$?
program=""
exit "$status"
