#!/usr/bin/env bash
# Usage: standalone_check.sh <Standalone executable>
# Starts the Standalone on a virtual display with no audio device and passes when its window
# appears and it keeps running (silently) for a few seconds without crashing or hanging.
set -euo pipefail

if [ -z "${ORVESSANDRE_IN_XVFB:-}" ]; then
    ORVESSANDRE_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

standalone=$1
settle_seconds=3
window_wait_seconds=20

# A fresh home, so the run neither reads nor leaves the user's Standalone settings.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

HOME="$home" XDG_CONFIG_HOME="$home/.config" "$standalone" &
app=$!
trap 'kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; rm -rf "$home"' EXIT

for _ in $(seq "$window_wait_seconds"); do
    if xwininfo -root -tree | grep -q '"Orvessandre"'; then
        sleep "$settle_seconds"
        if kill -0 "$app" 2>/dev/null; then
            echo "Standalone window up and running"
            exit 0
        fi
        echo "Standalone exited after showing its window" >&2
        exit 1
    fi

    if ! kill -0 "$app" 2>/dev/null; then
        echo "Standalone exited before showing its window" >&2
        exit 1
    fi
    sleep 1
done

echo "no Standalone window after $window_wait_seconds s" >&2
exit 1
