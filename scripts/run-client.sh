#!/usr/bin/env bash
# Installs what is missing, builds the client and starts it. Arguments go to the client.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$ROOT/scripts/install-deps.sh"
cmake -S "$ROOT" -B "$ROOT/build/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$ROOT/build/release" -j "$JOBS" --target lumenfront
exec "$ROOT/build/release/apps/lumenfront/lumenfront" "$@"
