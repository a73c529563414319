#!/usr/bin/env bash
# One 100-page colour document saved to PDF through the verified save (download, check each page,
# convert, check the PDF), against curl fetching the same 100 pages one after the other from the
# same simulator, in one run (interleaved rounds, medians). The same save without any check is
# timed too, so the cost of the verification itself shows; and each run's CPU time (curl's from
# /usr/bin/time), which a loaded machine does not inflate as it does the wall time.
#
#   bench/run-save.sh <build folder> [rounds]
#
# The store: box 1 "Hundred" with one colour document of 100 A4 pages at 200 dpi (ten distinct
# page files from pagemaker, shared by hard links). Everything runs on 127.0.0.1; files go under
# TMPDIR (default /tmp).
set -euo pipefail
build=${1:?usage: bench/run-save.sh <build folder> [rounds]}
rounds=${2:-5}
bin=$(cd "$build/bin" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/velnor-savebench.XXXXXX")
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

# --keep-alive: curl keeps one connection for all its pages.
"$bin/mfpsim" --store "$store" --port 0 --keep-alive 1000000 >"$work/sim.out" 2>"$work/sim.err" &
sim=$!
for _ in $(seq 100); do grep -q '^ready' "$work/sim.out" && break; sleep 0.1; done
port=$(awk '$1 == "http-port" {print $2}' "$work/sim.out")
[ -n "$port" ] || { echo "the simulator did not start"; cat "$work/sim.err"; exit 1; }

urls=$work/urls.txt
: >"$urls"
for page in $(seq 1 "$pages"); do
  printf 'url = "http://127.0.0.1:%s/loadimg.cgi?FileID=00010001&PageNumber=%d"\noutput = "%s/curl/%d.jpg"\n' \
    "$port" "$page" "$work" "$page" >>"$urls"
done

now_ms() { date +%s%N | awk '{printf "%.1f", $1 / 1e6}'; }
echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
verified_times=()
plain_times=()
curl_times=()
verified_cpu=()
plain_cpu=()
curl_cpu=()
for round in $(seq 1 "$rounds"); do
  rm -rf "$work/out" "$work/curl"; mkdir -p "$work/out" "$work/curl"
  result=$("$bin/save_bench" "$port" 1 "$work/out")
  verified_times+=("$(awk '$1 == "verified_ms" {print $2}' <<<"$result")")
  plain_times+=("$(awk '$1 == "plain_ms" {print $2}' <<<"$result")")
  verified_cpu+=("$(awk '$1 == "verified_cpu_ms" {print $2}' <<<"$result")")
  plain_cpu+=("$(awk '$1 == "plain_cpu_ms" {print $2}' <<<"$result")")
  start=$(now_ms)
  /usr/bin/time -f '%U %S' -o "$work/curl-cpu" curl -s -f --config "$urls"
  end=$(now_ms)
  curl_cpu+=("$(awk '{printf "%.1f", ($1 + $2) * 1000}' "$work/curl-cpu")")
  curl_times+=("$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.1f", b - a}')")
  [ "$(ls "$work/curl" | wc -l)" = "$pages" ] || { echo "curl did not fetch $pages pages"; exit 1; }
done
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
verified=$(median "${verified_times[@]}")
plain=$(median "${plain_times[@]}")
curl=$(median "${curl_times[@]}")
verified_c=$(median "${verified_cpu[@]}")
plain_c=$(median "${plain_cpu[@]}")
curl_c=$(median "${curl_cpu[@]}")
page_kib=$(du -k "$work/pages/page-1.jpg" | cut -f1)

echo
echo "| Run | Wall time (ms, median of $rounds) | / curl | CPU time (ms) |"
echo "|---|---:|---:|---:|"
awk -v v="$verified" -v p="$plain" -v c="$curl" -v vc="$verified_c" -v pc="$plain_c" \
    -v cc="$curl_c" -v n="$pages" 'BEGIN {
  printf "| verified save, %d colour pages to PDF | %s | %.2f | %s |\n", n, v, v / c, vc
  printf "| the same save without any check | %s | %.2f | %s |\n", p, p / c, pc
  printf "| curl, the same %d pages one after the other | %s | 1.00 | %s |\n", n, c, cc
}'
echo
echo "Page files of about $page_kib KiB each."
