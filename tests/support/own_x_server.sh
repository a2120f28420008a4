#!/usr/bin/env bash
# Runs one command on a virtual X server of its own: the test cases that show windows do not share
# a screen, so a window of one case never lies over another's (a drop lands on the window under
# the pointer) and a busy case does not slow another's paints. The server picks a free display
# number itself (-displayfd) and ends with the command; the command's exit status is returned.
#
#   own_x_server.sh COMMAND [ARGS...]
#
# Without Xvfb on the machine the command runs on the display it was given.
set -u
if ! command -v Xvfb >/dev/null 2>&1; then
  exec "$@"
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/norv-x.XXXXXX") || exec "$@"
# A 24-bit screen of the size the window cases expect; no reset when the last client leaves (a
# reset drops the connections of programs still starting), no TCP listener.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
child=
cleanup() {
  [ -n "$child" ] && kill -TERM "$child" 2>/dev/null
  kill -TERM "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -rf "$dir"
}
trap 'cleanup; exit 143' TERM INT HUP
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
  cleanup
  exit 1
fi
DISPLAY=":$number" "$@" &
child=$!
wait "$child"
rc=$?
child=
cleanup
exit "$rc"
