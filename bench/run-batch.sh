#!/usr/bin/env bash
# A batch of a whole box saved to PDF by the batch engine, against curl fetching the same pages
# one after the other from the same simulator, in one run (interleaved rounds, medians); and the
# batch's peak memory for a box of 10 and a box of 200 documents.
#
#   bench/run-batch.sh <build folder> [rounds]
#
# The store: box 1 "Fifty" with 50 colour documents of 4 A4 pages at 200 dpi, box 2 "Ten" with 10
# and box 3 "TwoHundred" with 200 such documents (the four page files are shared by hard links).
# Every run saves into a fresh folder, so that the journal skips nothing. Everything runs on
# 127.0.0.1; output goes under TMPDIR (default /tmp).
set -euo pipefail
build=${1:?usage: bench/run-batch.sh <build folder> [rounds]}
rounds=${2:-3}
bin=$(cd "$build/bin" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/velnor-batchbench.XXXXXX")
sim=""
cleanup() {
  if [ -n "$sim" ]; then kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

store=$work/store
mkdir -p "$work/pages"
for page in 1 2 3 4; do
  QT_QPA_PLATFORM=offscreen "$bin/pagemaker" jpeg "$work/pages/page-$page.jpg" --dpi 200 \
    --pattern "$page"
done
mkdir -p "$store"
echo "name=Bench MFP" >"$store/device.txt"
box() {  # box <folder id> <name> <documents>
  mkdir -p "$store/box-$1"
  printf 'name=%s\nattribute=1\npassword=\n' "$2" >"$store/box-$1/box.txt"
  for n in $(seq 1 "$3"); do
    local dir=$store/box-$1/doc-$(printf '%08X' $(($1 * 0x10000 + n)))
    mkdir -p "$dir"
    printf 'fileName=%04d\ntimestamp=2026/%02d/%02d %02d:%02d:00\nimageFormat=1\npages=4\nxPixel=1654\nyPixel=2339\nxResolution=200\nyResolution=200\nattribute=0\n' \
      "$n" $((1 + n % 12)) $((1 + n % 28)) $((n % 24)) $((n % 60)) >"$dir/document.txt"
    for page in 1 2 3 4; do ln "$work/pages/page-$page.jpg" "$dir/page-$page.jpg"; done
  done
}
box 1 Fifty 50
box 2 Ten 10
box 3 TwoHundred 200

# --keep-alive: curl keeps one connection for all its pages.
"$bin/mfpsim" --store "$store" --port 0 --keep-alive 1000000 >"$work/sim.out" 2>"$work/sim.err" &
sim=$!
for _ in $(seq 100); do grep -q '^ready' "$work/sim.out" && break; sleep 0.1; done
port=$(awk '$1 == "http-port" {print $2}' "$work/sim.out")
[ -n "$port" ] || { echo "the simulator did not start"; cat "$work/sim.err"; exit 1; }

# The 200 page URLs of box 1, for one curl process that fetches them one after the other.
urls=$work/urls.txt
: >"$urls"
for n in $(seq 1 50); do
  for page in 1 2 3 4; do
    printf 'url = "http://127.0.0.1:%s/loadimg.cgi?FileID=%08X&PageNumber=%d"\noutput = "%s/curl/%d-%d.jpg"\n' \
      "$port" $((0x10000 + n)) "$page" "$work" "$n" "$page" >>"$urls"
  done
done

now_ms() { date +%s%N | awk '{printf "%.1f", $1 / 1e6}'; }
echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
batch_times=()
curl_times=()
cli_times=()
for round in $(seq 1 "$rounds"); do
  rm -rf "$work/out" "$work/curl"; mkdir -p "$work/out" "$work/curl"
  result=$("$bin/batch_bench" "$port" 1 Fifty "$work/out")
  saved=$(awk '$1 == "saved" {print $2}' <<<"$result")
  [ "$saved" = 50 ] || { echo "the batch saved $saved of 50 documents"; exit 1; }
  batch_times+=("$(awk '$1 == "batch_ms" {print $2}' <<<"$result")")
  start=$(now_ms)
  curl -s -f --config "$urls"
  end=$(now_ms)
  curl_times+=("$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.1f", b - a}')")
  [ "$(ls "$work/curl" | wc -l)" = 200 ] || { echo "curl did not fetch 200 pages"; exit 1; }
  # The same box through velnor-cli collect: a whole process, timed from outside.
  rm -rf "$work/cli"; mkdir -p "$work/cli"
  start=$(now_ms)
  "$bin/velnor-cli" collect Fifty --to "$work/cli" --mfp "127.0.0.1:$port" --quiet
  end=$(now_ms)
  cli_times+=("$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.1f", b - a}')")
  [ "$(ls "$work/cli" | wc -l)" = 50 ] || { echo "velnor-cli did not save 50 documents"; exit 1; }
done
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
batch=$(median "${batch_times[@]}")
curl=$(median "${curl_times[@]}")
cli=$(median "${cli_times[@]}")

peak() {  # peak <box index> <name>
  rm -rf "$work/out"; mkdir -p "$work/out"
  "$bin/batch_bench" "$port" "$1" "$2" "$work/out" | awk '$1 == "peak_kib" {print $2}'
}
peak10=$(peak 2 Ten)
peak200=$(peak 3 TwoHundred)
cli_peak() {  # cli_peak <box name>: velnor-cli collect's maximum resident size
  rm -rf "$work/cli"; mkdir -p "$work/cli"
  /usr/bin/time -f '%M' -o "$work/cli.rss" \
    "$bin/velnor-cli" collect "$1" --to "$work/cli" --mfp "127.0.0.1:$port" --quiet
  cat "$work/cli.rss"
}
cli_peak10=$(cli_peak Ten)
cli_peak200=$(cli_peak TwoHundred)
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
page_kib=$(du -k "$work/pages/page-1.jpg" | cut -f1)

echo
echo "| Run | Time (ms, median of $rounds) |"
echo "|---|---:|"
echo "| batch, 50 documents x 4 pages to PDF | $batch |"
echo "| curl, the same 200 pages one after the other | $curl |"
echo "| velnor-cli collect, the same box, whole process | $cli |"
awk -v b="$batch" -v c="$curl" 'BEGIN {printf "| batch / curl | %.2f |\n", b / c}'
awk -v b="$cli" -v c="$curl" 'BEGIN {printf "| velnor-cli / curl | %.2f |\n", b / c}'
echo
echo "| Batch | Peak memory (KiB) |"
echo "|---|---:|"
echo "| 10 documents | $peak10 |"
echo "| 200 documents | $peak200 |"
awk -v a="$peak10" -v b="$peak200" 'BEGIN {printf "| difference | %d |\n", b - a}'
echo "| velnor-cli collect, 10 documents | $cli_peak10 |"
echo "| velnor-cli collect, 200 documents | $cli_peak200 |"
echo
echo "Page files of about $page_kib KiB each."
