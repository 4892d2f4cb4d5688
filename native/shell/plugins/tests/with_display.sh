#!/bin/sh
# Runs a command with a display: the current one, else a private Xvfb server.
# Xvfb picks its own free display number (-displayfd), so tests started side by
# side never race for one.
if [ -n "$DISPLAY" ] || ! command -v Xvfb >/dev/null 2>&1; then
  exec "$@"
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/display-test-XXXXXX") || exit 1
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$dir/display" >/dev/null 2>&1 &
xvfb=$!
# The number is written, with a newline, once the server accepts clients.
n=0
until [ "$(wc -l <"$dir/display")" -ge 1 ]; do
  if ! kill -0 "$xvfb" 2>/dev/null || [ $n -ge 400 ]; then
    echo "with_display: Xvfb did not start" >&2
    kill "$xvfb" 2>/dev/null
    rm -rf "$dir"
    exit 1
  fi
  sleep 0.025; n=$((n + 1))
done
DISPLAY=":$(head -1 "$dir/display")" NO_AT_BRIDGE=1 "$@"
status=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
rm -rf "$dir"
exit $status
