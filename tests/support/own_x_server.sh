#!/usr/bin/env bash
# Runs one command on a virtual X server of its own: the test cases that show windows do not share
# a screen, so a window of one case never lies over another's (a drop lands on the window under
# the pointer) and a busy case does not slow another's paints. The server picks a free display
# number itself (-displayfd) and ends with the command.
#
#   own_x_server.sh COMMAND [ARGS...]
#
# The command takes this script's process (exec): its exit status is the script's, and whoever
# stops the case (CTest's timeout kill, a signal) stops the command itself. A small watcher ends
# the server once that process is gone, however it ended, even by SIGKILL, when no trap runs.
# Without Xvfb on the machine the command runs on the display it was given.
#
# With NORV_WINDOW_MANAGER=openbox (the light window manager scripts/setup installs) the server
# runs that window manager too, so the cases meet the window frames, placement and maximise of a
# desktop; unset (the default), the cases run on a bare server as before.
set -u
if ! command -v Xvfb >/dev/null 2>&1; then
  exec "$@"
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/norv-x.XXXXXX") || exec "$@"
# A 24-bit screen of the size the window cases expect; no reset when the last client leaves (a
# reset drops the connections of programs still starting), no TCP listener. The server holds none
# of the case's output pipes, so nothing waits for it once the case has ended.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$dir/display" </dev/null >/dev/null \
  2>"$dir/xvfb.log" &
xvfb=$!
# Xvfb writes the display number once it accepts connections.
for _ in $(seq 1 600); do
  [ -s "$dir/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
number=$(head -n 1 "$dir/display" 2>/dev/null)
if [ -z "$number" ]; then
  echo "own_x_server: Xvfb did not start:" >&2
  cat "$dir/xvfb.log" >&2
  kill -TERM "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -rf "$dir"
  exit 1
fi
manager=
if [ "${NORV_WINDOW_MANAGER:-}" = openbox ]; then
  if ! command -v openbox >/dev/null 2>&1; then
    echo "own_x_server: NORV_WINDOW_MANAGER=openbox, but openbox is not installed (run scripts/setup)" >&2
    kill -TERM "$xvfb" 2>/dev/null
    rm -rf "$dir"
    exit 1
  fi
  DISPLAY=":$number" XDG_CACHE_HOME="$dir" XDG_CONFIG_HOME="$dir" openbox --sm-disable </dev/null >/dev/null 2>&1 &
  manager=$!
elif [ -n "${NORV_WINDOW_MANAGER:-}" ]; then
  echo "own_x_server: NORV_WINDOW_MANAGER=${NORV_WINDOW_MANAGER} is not known (openbox is)" >&2
  kill -TERM "$xvfb" 2>/dev/null
  rm -rf "$dir"
  exit 1
fi
case_pid=$$
( trap '' HUP INT TERM
  while kill -0 "$case_pid" 2>/dev/null; do sleep 0.5; done
  [ -n "$manager" ] && kill -TERM "$manager" 2>/dev/null
  kill -TERM "$xvfb" 2>/dev/null
  rm -rf "$dir" ) </dev/null >/dev/null 2>&1 &
DISPLAY=":$number" exec "$@"
