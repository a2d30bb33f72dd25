#!/usr/bin/env bash
# Side by side with the peer interpreters: builds rgs and runs the shared harness on it.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
make -C "$top" >/dev/null
exec "$top/../shared/bench/run.sh" "$@" "$top/build/rgs"
