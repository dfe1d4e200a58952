#!/usr/bin/env bash
# Builds the game and starts it. Until the window lands this is the headless demo: the start
# scene runs for a few seconds (remote configuration, adverts, music clock) and the log shows it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec ./build/app/ragbrawl --headless --seconds 5 "$@"
