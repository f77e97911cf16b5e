#!/bin/sh
# Runs a command with an X display: the one in DISPLAY when it is set,
# else a virtual display (Xvfb) of its own for as long as the command runs.
# The server picks a free display number itself and writes it when it is
# ready for connections (-displayfd), so two of these started at once, or
# beside other virtual displays, never race for a number or a lock file.
# Exits with the command's status.
set -eu
if [ -n "${DISPLAY:-}" ]; then
  exec "$@"
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/with-display.XXXXXX")
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2> /dev/null && wait "$server" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 3> "$work/display" 2> "$work/server.log" &
server=$!
# The number arrives once the server accepts connections; a server that
# dies first is reported with what it said.
waited=0
while [ ! -s "$work/display" ]; do
  if ! kill -0 "$server" 2> /dev/null || [ "$waited" -ge 600 ]; then
    echo "with-display: the virtual display did not start:" >&2
    cat "$work/server.log" >&2
    exit 1
  fi
  sleep 0.1
  waited=$((waited + 1))
done
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
status=0
"$@" || status=$?
exit "$status"
