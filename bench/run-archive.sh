#!/usr/bin/env bash
# The cost of the archival form (PDF/A-1b) on a save, and its memory:
#   - one 100-page colour document saved to PDF through the verified save, as it is and with the
#     archival step (rewrite, then the output check again), in one process a round, the order
#     alternating between rounds; medians of wall and CPU time and their ratio (target: at most
#     1.5x);
#   - the rewrite alone on PDFs of 100 and 400 pages, each in a process of its own: peak memory
#     (it must not grow with the page count) and wall time.
#
#   bench/run-archive.sh <build folder> [rounds]
#
# The store: box 1 "Hundred" with one colour document of 100 A4 pages at 200 dpi (ten distinct
# page files from pagemaker, shared by hard links). Run on an idle machine. Everything runs on
# 127.0.0.1; files go under TMPDIR (default /tmp).
# Build first: cmake --build <build folder> --target archive_bench
set -euo pipefail
build=${1:?usage: bench/run-archive.sh <build folder> [rounds]}
rounds=${2:-5}
bin=$(cd "$build/bin" && pwd)
for tool in "$bin/archive_bench" "$bin/mfpsim" "$bin/pagemaker" "$bin/formats_bench" /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing: $tool" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/velnor-archivebench.XXXXXX")
sim=""
cleanup() {
  if [ -n "$sim" ]; then kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

pages=100
store=$work/store
mkdir -p "$work/pages" "$store/box-1"
for seed in $(seq 1 10); do
  QT_QPA_PLATFORM=offscreen "$bin/pagemaker" jpeg "$work/pages/page-$seed.jpg" --dpi 200 \
    --pattern "$seed"
done
echo "name=Bench MFP" >"$store/device.txt"
printf 'name=Hundred\nattribute=1\npassword=\n' >"$store/box-1/box.txt"
doc=$store/box-1/doc-00010001
mkdir -p "$doc"
printf 'fileName=0001\ntimestamp=2026/12/01 10:00:00\nimageFormat=1\npages=%d\nxPixel=1654\nyPixel=2339\nxResolution=200\nyResolution=200\nattribute=0\n' \
  "$pages" >"$doc/document.txt"
for page in $(seq 1 "$pages"); do ln "$work/pages/page-$(((page - 1) % 10 + 1)).jpg" "$doc/page-$page.jpg"; done

"$bin/mfpsim" --store "$store" --port 0 >"$work/sim.out" 2>"$work/sim.err" &
sim=$!
for _ in $(seq 100); do grep -q '^ready' "$work/sim.out" && break; sleep 0.1; done
port=$(awk '$1 == "http-port" {print $2}' "$work/sim.out")
[ -n "$port" ] || { echo "the simulator did not start"; cat "$work/sim.err"; exit 1; }

echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
plain_times=(); pdfa_times=(); plain_cpu=(); pdfa_cpu=()
for round in $(seq 1 "$rounds"); do
  rm -rf "$work/out"; mkdir -p "$work/out"
  order=plain-first
  [ $((round % 2)) -eq 0 ] && order=pdfa-first
  result=$("$bin/archive_bench" save "$port" 1 "$work/out" "$order")
  plain_times+=("$(awk '$1 == "plain_ms" {print $2}' <<<"$result")")
  pdfa_times+=("$(awk '$1 == "pdfa_ms" {print $2}' <<<"$result")")
  plain_cpu+=("$(awk '$1 == "plain_cpu_ms" {print $2}' <<<"$result")")
  pdfa_cpu+=("$(awk '$1 == "pdfa_cpu_ms" {print $2}' <<<"$result")")
done
kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; sim=""

# The rewrite alone at 100 and 400 pages: PDFs joined by PDF_Encode from the same page files.
rewrite_rows=()
for count in 100 400; do
  mkdir -p "$work/doc$count"
  for page in $(seq 1 "$count"); do
    ln "$work/pages/page-$(((page - 1) % 10 + 1)).jpg" "$work/doc$count/0000A0A0_$page.jpg"
  done
  "$bin/formats_bench" pdf "$work/doc$count.pdf" "$work/doc$count" 0000A0A0 1 "$count" colour \
    1654 2339 200 >/dev/null
  size_kib=$(du -k "$work/doc$count.pdf" | cut -f1)
  /usr/bin/time -f '%e %M' -o "$work/time" "$bin/archive_bench" rewrite "$work/doc$count.pdf" >/dev/null
  read -r secs kib <"$work/time"
  rewrite_rows+=("| rewrite alone, $count pages ($size_kib KiB) | $secs s | $kib KiB |")
done
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
plain=$(median "${plain_times[@]}")
pdfa=$(median "${pdfa_times[@]}")
plain_c=$(median "${plain_cpu[@]}")
pdfa_c=$(median "${pdfa_cpu[@]}")
echo
echo "| Save of $pages colour pages (median of $rounds) | Wall time (ms) | / plain | CPU time (ms) |"
echo "|---|---:|---:|---:|"
awk -v p="$plain" -v a="$pdfa" -v pc="$plain_c" -v ac="$pdfa_c" 'BEGIN {
  printf "| verified save to PDF | %s | 1.00 | %s |\n", p, pc
  printf "| the same with the archival form (PDF/A-1b) | %s | %.2f | %s |\n", a, a / p, ac
}'
echo
echo "| Run | Wall time | Peak memory |"
echo "|---|---:|---:|"
printf '%s\n' "${rewrite_rows[@]}"
