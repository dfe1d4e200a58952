#!/usr/bin/env bash
# Builds the game and starts it: in a window where there is a display, else the headless
# autoplay demo (a bot plays three fights through the real menus and joystick).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && ./build/app/ragbrawl --has-window >/dev/null 2>&1; then
  exec ./build/app/ragbrawl "$@"
fi
echo "No display: running the headless autoplay demo."
exec ./build/app/ragbrawl --headless --autoplay --fights 3 "$@"
