#!/usr/bin/env bash
# Builds everything and runs every test; then builds again with the address and undefined-
# behaviour sanitizers (Debug, in build-sanitize/) and runs every test there too.
# RAGBRAWL_SANITIZERS=0 skips the second build; RAGBRAWL_JOBS=N builds and tests N at a time
# (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
jobs=${RAGBRAWL_JOBS:-$(nproc 2>/dev/null || echo 2)}
(cd build && ctest --output-on-failure -j"$jobs" --timeout 300)
if [[ "${RAGBRAWL_SANITIZERS:-1}" != 0 ]]; then
  cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DRAGBRAWL_WERROR=ON -DRAGBRAWL_SANITIZE=ON \
    -DRAGBRAWL_BENCH=OFF >/dev/null
  cmake --build build-sanitize -j"$jobs"
  (cd build-sanitize && UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j"$jobs" --timeout 600)
fi
