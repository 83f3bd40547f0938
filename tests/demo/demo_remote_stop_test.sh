#!/usr/bin/env bash
# `scripts/demo remote` as a sysop runs it, in a terminal (a private tmux server): Ctrl-C while
# the door waits for its caller stops the demo, which says so and exits 0.
# Usage: demo_remote_stop_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1 build_dir=$2
scratch=$(mktemp -d)
tmux_cmd=(tmux -L "tolven-demo-$$" -f /dev/null)
cleanup() {
  "${tmux_cmd[@]}" kill-server 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# Waits up to 60 s (a loaded machine builds and starts slowly) for `$@` to succeed.
eventually() {
  for _ in $(seq 600); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}
listening() { python3 - "$1" <<'PY'
import sys
port = f"{int(sys.argv[1]):04X}"
with open("/proc/net/tcp") as f:
    lines = f.read().splitlines()[1:]
sys.exit(0 if any(l.split()[1].endswith(":" + port) and l.split()[3] == "0A" for l in lines) else 1)
PY
}
pane() { "${tmux_cmd[@]}" capture-pane -p -t 0 -S -100; }
ended() { [ -s "$scratch/exit" ]; }

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
build_dir=$(cd "$build_dir" && pwd)
"${tmux_cmd[@]}" new-session -d -x 120 -y 40 \
  "cd '$source_dir' && DOOR_CONSOLE_DIR=off TOLVEN_BUILD_DIR='$build_dir' TOLVEN_DEMO_DIR='$scratch/board' scripts/demo remote --port $port; echo \$? > '$scratch/exit'; sleep 60"

if ! eventually listening "$port"; then
  echo "the door never listened on port $port:"; pane; exit 1
fi
"${tmux_cmd[@]}" send-keys -t 0 C-c
if ! eventually ended; then
  echo "the demo did not end after Ctrl-C:"; pane; exit 1
fi
screen=$(pane)
status=$(cat "$scratch/exit")
fail=0
[ "$status" = 0 ] || { echo "exit code $status, not 0"; fail=1; }
grep -q "scripts/demo: stopped (Ctrl-C) while the door waited for its caller; no call was made." <<<"$screen" ||
  { echo "no word of the stop"; fail=1; }
if grep -q "could not be opened" <<<"$screen"; then echo "the stop reads as a failure"; fail=1; fi
if [ $fail -ne 0 ]; then echo "the terminal showed:"; echo "$screen"; exit 1; fi
echo "Ctrl-C stopped the waiting demo with exit code 0 and said so"
