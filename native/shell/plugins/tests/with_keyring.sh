#!/bin/sh
# Runs a command inside a private D-Bus session with an unlocked gnome-keyring
# Secret Service whose keyrings and sockets live in a throw-away folder.
# Without dbus-run-session or gnome-keyring the command runs as it is.
if ! command -v dbus-run-session >/dev/null 2>&1 || ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
  exec "$@"
fi
data=$(mktemp -d "${TMPDIR:-/tmp}/keyring-test-XXXXXX") || exit 1
mkdir -m 700 "$data/run" "$data/data" "$data/config" "$data/cache"
XDG_RUNTIME_DIR="$data/run" XDG_DATA_HOME="$data/data" XDG_CONFIG_HOME="$data/config" XDG_CACHE_HOME="$data/cache" \
  dbus-run-session -- sh -c '
    # An empty line is the (empty) password of the new login keyring.
    echo | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
    # The daemon may claim its bus name a moment after it returns.
    n=0
    until dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; do
      [ $n -ge 200 ] && break
      sleep 0.05; n=$((n + 1))
    done
    "$@"
    status=$?
    # The daemon outlives the bus: end the one that serves this session.
    pid=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null | awk "{print \$2}")
    if [ -n "$pid" ] && kill "$pid" 2>/dev/null; then
      n=0
      while kill -0 "$pid" 2>/dev/null && [ $n -lt 100 ]; do sleep 0.05; n=$((n + 1)); done
    fi
    exit $status' sh "$@"
status=$?
rm -rf "$data"
exit $status
