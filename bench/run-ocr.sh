#!/usr/bin/env bash
# Text recognition against the tesseract program, on the same page images in the same run:
#   - 20 A4 300 dpi text pages (colour JPEG, as the device sends them), saved as one PDF by
#     PDF_Encode; ocr_bench adds the text layer with 1 and with 2 worker threads;
#   - the tesseract program reads the same 20 JPEG files in one process (a list file) and
#     writes its own searchable PDF, once limited to one thread (OMP_THREAD_LIMIT=1) and once
#     as it runs by default;
#   - peak memory of ocr_bench at 20 and at 200 pages (the 20 pages named ten times over).
# Prints a Markdown table: wall time, time per page, peak memory.
#
# usage: bench/run-ocr.sh [BUILD_DIR] [RUNS]   (default build/release, 3 runs a row; the
# 200-page row runs once)
# Build first: cmake --build BUILD_DIR --target ocr_bench formats_bench pagemaker ostrel
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
runs=${2:-3}
bin=$build/bin
for tool in "$bin/ocr_bench" "$bin/formats_bench" "$bin/pagemaker" /usr/bin/time tesseract; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
export QT_QPA_PLATFORM=offscreen

work=$(mktemp -d "${TMPDIR:-/tmp}/velnor-ocrbench-XXXXXX")
trap 'rm -rf "$work"' EXIT
id=0000A020
mkdir -p "$work/pages" "$work/pages200"
echo "making 20 text pages in $work ..." >&2
lines=(
  "Velnor keeps every scanned letter safe on the office computer."
  "The invoice for the spring delivery arrived on Tuesday morning."
  "Please send the signed contract back before the end of the month."
  "Our warehouse in Bremen ships parcels to customers across Europe."
  "The meeting about the new printer budget starts at nine o'clock."
  "Remember to archive the quarterly tax statements in the blue folder."
  "Payment terms are thirty days net from the date of the invoice."
  "The technician replaced the toner cartridge and cleaned the rollers."
  "Every document in the storage box has a number and a date."
  "Customers asked for a searchable copy of their old receipts."
)
args=()
for ((i = 0; i < 3; i++)); do for l in "${lines[@]}"; do args+=(--line "$l"); done; done
"$bin/pagemaker" document "$work/pages" "$id" 20 colour --title "Quarterly report" "${args[@]}"
for ((k = 1; k <= 200; k++)); do
    ln -s "$work/pages/${id}_$(( (k - 1) % 20 + 1 )).jpg" "$work/pages200/${id}_$k.jpg"
done
"$bin/formats_bench" pdf "$work/plain20.pdf" "$work/pages" "$id" 1 20 colour
"$bin/formats_bench" pdf "$work/plain200.pdf" "$work/pages200" "$id" 1 200 colour
for ((k = 1; k <= 20; k++)); do echo "$work/pages/${id}_$k.jpg"; done > "$work/list.txt"

measure() {  # label pages command...: appends "label|pages|wall s|KiB|CPU s"
    local label=$1 pages=$2
    shift 2
    /usr/bin/time -f "%e %M %U %S" -o "$work/time" "$@" >/dev/null 2>"$work/err" ||
        { cat "$work/err" >&2; exit 1; }
    read -r secs kib user sys < "$work/time"
    echo "$label|$pages|$secs|$kib|$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" >> "$work/results"
}
ocr_run() {  # pages jobs
    cp "$work/plain$1.pdf" "$work/run.pdf"
    measure "ocr_bench, $2 thread(s)" "$1" "$bin/ocr_bench" "$work/run.pdf" eng "$2"
}
: > "$work/results"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
for ((r = 1; r <= runs; r++)); do
    echo "round $r ..." >&2
    ocr_run 20 1
    ocr_run 20 2
    measure "tesseract, one thread (OMP_THREAD_LIMIT=1)" 20 \
        env OMP_THREAD_LIMIT=1 tesseract "$work/list.txt" "$work/tess" -l eng --psm 1 pdf
    measure "tesseract, default threads" 20 \
        tesseract "$work/list.txt" "$work/tess" -l eng --psm 1 pdf
done
ocr_run 200 2
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)" >&2

# Median wall time, median CPU time (user + system) and largest peak memory of each row. CPU time
# hardly depends on what else the machine runs; the gain of a second thread shows in wall time
# only, and only when two cores are free.
echo "| Run | Pages | Runs | Wall time (s) | Wall per page (s) | CPU per page (s) | Peak memory (MiB) |"
echo "|---|---:|---:|---:|---:|---:|---:|"
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
cut -d'|' -f1,2 "$work/results" | awk '!seen[$0]++' | while IFS='|' read -r label pages; do
    rows=$(grep -F "$label|$pages|" "$work/results")
    n=$(echo "$rows" | wc -l)
    wall=$(echo "$rows" | cut -d'|' -f3 | median)
    cpu=$(echo "$rows" | cut -d'|' -f5 | median)
    kib=$(echo "$rows" | cut -d'|' -f4 | sort -n | tail -1)
    awk -v l="$label" -v p="$pages" -v n="$n" -v w="$wall" -v c="$cpu" -v k="$kib" 'BEGIN {
        printf "| %s | %d | %d | %.1f | %.2f | %.2f | %.0f |\n", l, p, n, w, w / p, c / p, k / 1024 }'
done
