#!/usr/bin/env bash
# velnor-cli collect and velnor-cli save against curl fetching the same pages from the same
# simulator over one connection, on three links (loopback, 1 Gbit/s, 100 Mbit/s), in one run with
# interleaved rounds and medians; velnor-cli's CPU per page against the floor of a page's check
# (pagefloor_bench on the same pages, in the same rounds); and velnor-cli collect's peak memory
# for a box of 10 and a box of 200 documents. Prints the tables at the end.
#
#   bench/run-link.sh <build folder> [rounds]          (default 3 rounds)
#
# Needs the targets velnor-cli mfpsim pagemaker pagefloor_bench tarvin codec sedrin sti ostrel
# quilmar, and curl and /usr/bin/time.
#
# Each link runs in a private network namespace (unshare -n) whose loopback alone carries the
# run: "loopback" as the kernel makes it (64 KiB frames, no limit); "1 Gbit/s" and "100 Mbit/s"
# with 1500-byte frames (MTU and largest segment 1500) and a token bucket (tc tbf) of that rate.
# Where no namespace or no tc is to be had, the script says so and runs everything on the
# machine's loopback, the two limited links played by the simulator's --rate (the link's rate less
# the TCP/IP headers of 1500-byte frames); LINK_SHAPING=rate asks for that way where a namespace
# could be had. Nothing leaves 127.0.0.1.
#
# The store: box 1 "Fifty" with 50 colour documents of 4 A4 pages at 200 dpi (about 480 KiB a
# page), box 2 "Hundred" with one document of 100 such pages, boxes 3 "Ten" and 4 "TwoHundred" with
# 10 and 200 documents of 4 pages; ten distinct page files made by pagemaker, shared by hard links.
# Every velnor-cli run saves into a fresh folder, so that its journal skips nothing. Files go under
# TMPDIR (default /tmp).
#
# For a quick check of the script itself, never for figures, the sizes can be made small:
#   COLLECT_DOCS=2 SAVE_PAGES=3 MEMORY_DOCS="2 3" bench/run-link.sh build/release 1
set -euo pipefail

collect_docs=${COLLECT_DOCS:-50}
save_pages=${SAVE_PAGES:-100}
read -r memory_small memory_large <<<"${MEMORY_DOCS:-10 200}"
links=(loopback 1gbit 100mbit)

now_ms() { date +%s%N | awk '{printf "%.1f", $1 / 1e6}'; }
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
# Bits a second of a link; 0 for plain loopback.
link_bits() { case $1 in 1gbit) echo 1000000000 ;; 100mbit) echo 100000000 ;; *) echo 0 ;; esac; }
link_name() { case $1 in 1gbit) echo "1 Gbit/s" ;; 100mbit) echo "100 Mbit/s" ;; *) echo "loopback" ;; esac; }

# ---------------------------------------------------------------------------------------------
# One link's rounds, run inside its namespace (or on the machine's loopback when there is none):
#   run-link.sh --inside <link> <bin> <work> <rounds> <ns|rate>
# Writes "key value" lines to <work>/result-<link>.txt.
if [ "${1:-}" = --inside ]; then
  link=$2 bin=$3 work=$4 rounds=$5 mode=$6
  bits=$(link_bits "$link")
  sim_args=()
  if [ "$mode" = ns ]; then
    ip link set lo up
    if [ "$bits" != 0 ]; then
      ip link set lo mtu 1500
      ip link set lo gso_max_size 1500 2>/dev/null || true  # whole frames to the bucket
      # A bucket of about 1 ms of the rate (at least ten frames) and 20 ms of queue.
      burst=$((bits / 8 / 1000 > 15140 ? bits / 8 / 1000 : 15140))
      tc qdisc add dev lo root tbf rate "$bits" burst "$burst" latency 20ms
    fi
  elif [ "$bits" != 0 ]; then
    sim_args=(--rate $((bits * 1448 / 1514 / 8)))
  fi
  # --keep-alive: curl keeps one connection for all its pages (velnor-cli opens one an exchange).
  "$bin/mfpsim" --store "$work/store" --port 0 --keep-alive 1000000 "${sim_args[@]}" \
    >"$work/sim.out" 2>"$work/sim.err" &
  sim=$!
  trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT
  for _ in $(seq 100); do grep -q '^ready' "$work/sim.out" && break; sleep 0.1; done
  port=$(awk '$1 == "http-port" {print $2}' "$work/sim.out")
  [ -n "$port" ] || { echo "the simulator did not start" >&2; cat "$work/sim.err" >&2; exit 1; }

  # One curl process fetching a list of URLs one after the other over one connection.
  : >"$work/collect.urls"
  for n in $(seq 1 "$collect_docs"); do
    for page in 1 2 3 4; do
      printf 'url = "http://127.0.0.1:%s/loadimg.cgi?FileID=%08X&PageNumber=%d"\noutput = "%s/curl/%d-%d.jpg"\n' \
        "$port" $((0x10000 + n)) "$page" "$work" "$n" "$page" >>"$work/collect.urls"
    done
  done
  : >"$work/save.urls"
  for page in $(seq 1 "$save_pages"); do
    printf 'url = "http://127.0.0.1:%s/loadimg.cgi?FileID=00020001&PageNumber=%d"\noutput = "%s/curl/%d.jpg"\n' \
      "$port" "$page" "$work" "$page" >>"$work/save.urls"
  done

  # timed <name> <expected files in <work>/out> <command...>: wall and CPU time of one process
  # into the arrays <name>_ms and <name>_cpu, after checking that it made its files.
  declare -A walls cpus
  timed() {
    local name=$1 expected=$2
    shift 2
    rm -rf "$work/out" "$work/curl"
    mkdir -p "$work/out" "$work/curl"
    local start end
    start=$(now_ms)
    /usr/bin/time -f '%U %S' -o "$work/cpu" "$@"
    end=$(now_ms)
    local made
    made=$(find "$work/out" "$work/curl" -mindepth 1 -maxdepth 1 ! -name '.*' | wc -l)
    [ "$made" = "$expected" ] || { echo "$name made $made files, expected $expected" >&2; exit 1; }
    walls[$name]+=" $(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.1f", b - a}')"
    cpus[$name]+=" $(awk '{printf "%.1f", ($1 + $2) * 1000}' "$work/cpu")"
  }
  cli=("$bin/velnor-cli")
  mfp=(--mfp "127.0.0.1:$port" --quiet)
  floors=()
  for _ in $(seq 1 "$rounds"); do
    timed curl_collect $((collect_docs * 4)) curl -s -f --config "$work/collect.urls"
    timed cli_collect "$collect_docs" "${cli[@]}" collect Fifty --to "$work/out" "${mfp[@]}"
    timed curl_save "$save_pages" curl -s -f --config "$work/save.urls"
    timed cli_save 1 "${cli[@]}" save Hundred 0001 --to "$work/out" "${mfp[@]}"
    if [ "$link" = loopback ]; then
      floors+=("$("$bin/pagefloor_bench" "$work"/store/box-1/doc-*/page-*.jpg |
        awk '$1 == "floor_cpu_ms" {print $2}')")
    fi
  done
  {
    for name in curl_collect cli_collect curl_save cli_save; do
      # shellcheck disable=SC2086
      echo "${name}_ms $(median ${walls[$name]})"
      # shellcheck disable=SC2086
      echo "${name}_cpu $(median ${cpus[$name]})"
    done
    if [ "$link" = loopback ]; then
      echo "floor_cpu $(median "${floors[@]}")"
      for box in Ten TwoHundred; do
        rm -rf "$work/out"
        mkdir -p "$work/out"
        /usr/bin/time -f '%M' -o "$work/rss" "${cli[@]}" collect "$box" --to "$work/out" "${mfp[@]}"
        echo "peak_$box $(cat "$work/rss")"
      done
    fi
  } >"$work/result-$link.txt"
  exit 0
fi

# ---------------------------------------------------------------------------------------------
build=${1:?usage: bench/run-link.sh <build folder> [rounds]}
rounds=${2:-3}
bin=$(cd "$build/bin" && pwd)
for program in velnor-cli mfpsim pagemaker pagefloor_bench; do
  [ -x "$bin/$program" ] || { echo "$bin/$program is missing: build it first" >&2; exit 1; }
done
if ! command -v curl >/dev/null || [ ! -x /usr/bin/time ]; then
  echo "needs curl and /usr/bin/time" >&2
  exit 1
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/velnor-linkbench.XXXXXX")
trap 'rm -rf "$work"' EXIT
script=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")

# A namespace of our own with a token bucket on its loopback, as root or in a user namespace.
unshare_args=()
if unshare -n true 2>/dev/null; then
  unshare_args=(-n)
elif unshare -rn true 2>/dev/null; then
  unshare_args=(-rn)
fi
mode=rate
if [ "${LINK_SHAPING:-}" != rate ] && [ ${#unshare_args[@]} -gt 0 ] && command -v tc >/dev/null && command -v ip >/dev/null &&
  unshare "${unshare_args[@]}" sh -c 'ip link set lo up && ip link set lo mtu 1500 &&
    tc qdisc add dev lo root tbf rate 100mbit burst 15140 latency 20ms' 2>/dev/null; then
  mode=ns
fi

store=$work/store
mkdir -p "$work/pages" "$store"
for seed in $(seq 1 10); do
  QT_QPA_PLATFORM=offscreen "$bin/pagemaker" jpeg "$work/pages/page-$seed.jpg" --dpi 200 \
    --pattern "$seed"
done
echo "name=Bench MFP" >"$store/device.txt"
document() {  # document <box folder> <file id> <file name> <pages> <timestamp> <first seed>
  local dir
  dir=$1/doc-$(printf '%08X' "$2")
  mkdir -p "$dir"
  printf 'fileName=%s\ntimestamp=%s\nimageFormat=1\npages=%d\nxPixel=1654\nyPixel=2339\nxResolution=200\nyResolution=200\nattribute=0\n' \
    "$3" "$5" "$4" >"$dir/document.txt"
  for page in $(seq 1 "$4"); do
    ln "$work/pages/page-$((($6 + page - 2) % 10 + 1)).jpg" "$dir/page-$page.jpg"
  done
}
box() {  # box <folder id> <name> <documents> <pages a document>
  mkdir -p "$store/box-$1"
  printf 'name=%s\nattribute=1\npassword=\n' "$2" >"$store/box-$1/box.txt"
  for n in $(seq 1 "$3"); do
    document "$store/box-$1" $(($1 * 0x10000 + n)) "$(printf '%04d' "$n")" "$4" \
      "$(printf '2026/%02d/%02d %02d:%02d:00' $((1 + n % 12)) $((1 + n % 28)) $((n % 24)) $((n % 60)))" 1
  done
}
box 1 Fifty "$collect_docs" 4
box 2 Hundred 1 "$save_pages"
box 3 Ten "$memory_small" 4
box 4 TwoHundred "$memory_large" 4

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for link in "${links[@]}"; do
  if [ "$mode" = ns ]; then
    unshare "${unshare_args[@]}" -- bash "$script" --inside "$link" "$bin" "$work" "$rounds" ns
  else
    bash "$script" --inside "$link" "$bin" "$work" "$rounds" rate
  fi
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

value() { awk -v k="$2" '$1 == k {print $2}' "$work/result-$1.txt"; }
page_kib=$(du -k "$work/pages/page-1.jpg" | cut -f1)
collect_pages=$((collect_docs * 4))

echo
echo "Links: $([ "$mode" = ns ] && echo "a private network namespace each, tc tbf on its loopback" ||
  echo "no namespace or tc here: the machine's loopback, mfpsim --rate for the limited links")."
echo "Load average before: $load_before; after: $load_after. Pages of about $page_kib KiB."
echo
echo "| Link | Run | velnor-cli (ms) | curl (ms) | velnor-cli / curl | target |"
echo "|---|---|---:|---:|---:|---:|"
for link in "${links[@]}"; do
  case $link in loopback) target=2.0 ;; 1gbit) target=1.5 ;; *) target=1.05 ;; esac
  awk -v l="$(link_name "$link")" -v t="$target" -v n="$collect_docs" -v p="$save_pages" \
    -v cc="$(value "$link" cli_collect_ms)" -v uc="$(value "$link" curl_collect_ms)" \
    -v cs="$(value "$link" cli_save_ms)" -v us="$(value "$link" curl_save_ms)" 'BEGIN {
    printf "| %s | collect, %d documents x 4 pages | %s | %s | %.2f | %s |\n", l, n, cc, uc, cc / uc, t
    printf "| %s | save, one document of %d pages | %s | %s | %.2f | %s |\n", l, p, cs, us, cs / us, t
  }'
done
echo
echo "| CPU on loopback (median of $rounds) | ms | ms a page | / floor | target |"
echo "|---|---:|---:|---:|---:|"
awk -v fc="$(value loopback floor_cpu)" -v np="$collect_pages" -v sp="$save_pages" \
  -v cc="$(value loopback cli_collect_cpu)" -v cs="$(value loopback cli_save_cpu)" \
  -v uc="$(value loopback curl_collect_cpu)" -v us="$(value loopback curl_save_cpu)" 'BEGIN {
  f = fc / np
  printf "| floor: libjpeg at 1/8 scale + SHA-256, the %d pages | %s | %.2f | 1.00 | |\n", np, fc, f
  printf "| velnor-cli collect, %d pages | %s | %.2f | %.2f | 1.3 |\n", np, cc, cc / np, cc / np / f
  printf "| velnor-cli save, %d pages | %s | %.2f | %.2f | 1.3 |\n", sp, cs, cs / sp, cs / sp / f
  printf "| curl, the collect pages | %s | %.2f | %.2f | |\n", uc, uc / np, uc / np / f
  printf "| curl, the save pages | %s | %.2f | %.2f | |\n", us, us / sp, us / sp / f
}'
echo
echo "| velnor-cli collect on loopback | Peak memory (KiB) |"
echo "|---|---:|"
small=$(value loopback peak_Ten)
large=$(value loopback peak_TwoHundred)
echo "| $memory_small documents | $small |"
echo "| $memory_large documents | $large |"
echo "| difference (target: flat) | $((large - small)) |"
