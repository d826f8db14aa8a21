#!/bin/sh
# Runs a test program on a private X server that lives only as long as the
# program. Leading NAME=value arguments go into the program's environment;
# VLD_XVFB_SCREEN among them sets the screen (default 1280x1024x24).
# Listing the tests needs no display.
set -u
while [ $# -gt 0 ]; do
    case "$1" in
    /*) break ;;
    *=*) export "$1"; shift ;;
    *) break ;;
    esac
done
for arg in "$@"; do
    case "$arg" in
    --gtest_list_tests) exec "$@" ;;
    esac
done

here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
# -noreset: a test that closes the last connection must not leave the next
# one facing a server that is starting over.
Xvfb -displayfd 3 -screen 0 "${VLD_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset 3>"$scratch/display" 2>"$scratch/xvfb.log" &
server=$!
tries=0
while [ ! -s "$scratch/display" ] && [ $tries -lt 200 ]; do
    sleep 0.05
    tries=$((tries + 1))
done
if [ ! -s "$scratch/display" ]; then
    cat "$scratch/xvfb.log" >&2
    kill "$server" 2>/dev/null
    rm -rf "$scratch"
    exit 1
fi

LSAN_OPTIONS="suppressions=$here/lsan-third-party.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
DISPLAY=":$(cat "$scratch/display")" \
GDK_BACKEND=x11 \
GTK_IM_MODULE=gtk-im-context-simple \
GSETTINGS_BACKEND=memory \
NO_AT_BRIDGE=1 \
    "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$scratch"
exit $status
