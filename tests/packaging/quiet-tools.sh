#!/usr/bin/env bash
# Runs the programs that use no runtime folder as from a terminal outside a desktop session
# (no XDG_RUNTIME_DIR, no display, no Qt platform chosen) and fails when one of them mentions
# the runtime folder: the simulator seeding its demo store (drawn pages), the page maker,
# velnor-cli against the simulator, and lrcbuild.
#
#   tests/packaging/quiet-tools.sh <program folder>
set -euo pipefail
bin=${1:?usage: quiet-tools.sh <program folder>}
work=$(mktemp -d "${TMPDIR:-/tmp}/velnor-quiet.XXXXXX")
sim=""
cleanup() {
  if [ -n "$sim" ]; then kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
unset XDG_RUNTIME_DIR DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

"$bin/mfpsim" --store "$work/store" --seed-demo --port 0 >"$work/sim.out" 2>"$work/sim.err" &
sim=$!
for _ in $(seq 300); do grep -q '^ready' "$work/sim.out" && break; sleep 0.1; done
port=$(awk '$1 == "http-port" {print $2}' "$work/sim.out")
[ -n "$port" ] || { echo "the simulator did not start"; cat "$work/sim.err"; exit 1; }

{
  "$bin/pagemaker" tiff "$work/page.tif" --dpi 50 || echo "pagemaker failed"
  "$bin/pagemaker" || true
  HOME=$work "$bin/velnor-cli" --version
  HOME=$work "$bin/velnor-cli" boxes --mfp "127.0.0.1:$port" || echo "velnor-cli failed"
  "$bin/lrcbuild" || true
} >"$work/tools.out" 2>&1

status=0
for output in "$work/sim.err" "$work/tools.out"; do
  if grep -i 'runtime' "$output"; then status=1; fi
  if grep 'failed$' "$output"; then status=1; fi
done
[ $status -eq 0 ] && echo "ok   no program mentioned the runtime folder"
exit $status
