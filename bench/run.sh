#!/usr/bin/env bash
# Side by side with the peer interpreters: builds rgs, prints its start/exit figure and
# runs the shared harness on it.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
make -C "$top" >/dev/null
python3 "$top/bench/start_exit.py" "$top/build/rgs"
exec "$top/../shared/bench/run.sh" "$@" "$top/build/rgs"
