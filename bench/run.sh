#!/usr/bin/env bash
# bench/run.sh [--install] [RGS] [options]: rgs's start/exit figure, then rgs side by side
# with its web build (when make web has built it), the peer interpreters and the C floors
# (bench/side_by_side.py --help lists the options). RGS defaults to build/rgs, which is
# built first; --install (as root) apt-gets the peers and hyperfine first.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [[ "${1:-}" == "--install" ]]; then
  shift
  missing=()
  for p in yabasic bwbasic brandy hyperfine; do
    command -v "$p" >/dev/null || missing+=("$p")
  done
  command -v cc >/dev/null || missing+=(gcc)
  if ((${#missing[@]})); then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
fi
if [[ " $* " == *" --help "* || " $* " == *" -h "* ]]; then
  exec python3 "$top/bench/side_by_side.py" --help
fi

rgs="$top/build/rgs"
if [[ $# -gt 0 && "$1" != -* ]]; then
  rgs="$1"
  shift
fi
if [[ "$(realpath -m "$rgs")" == "$top/build/rgs" ]]; then
  make -C "$top" >/dev/null
fi
# Debian's python3 holds python3-websocket, which drives the page in Chromium.
python=python3
[[ -x /usr/bin/python3 ]] && python=/usr/bin/python3
"$python" "$top/bench/start_exit.py" "$rgs"
echo
exec "$python" "$top/bench/side_by_side.py" "$rgs" "$@" </dev/null
