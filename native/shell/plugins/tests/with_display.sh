#!/bin/sh
# Runs a command with a display: the current one, else a private Xvfb server.
if [ -n "$DISPLAY" ] || ! command -v xvfb-run >/dev/null 2>&1; then
  exec "$@"
fi
NO_AT_BRIDGE=1 exec xvfb-run -a "$@"
