#!/usr/bin/env bash
# read_pdf_file end to end through the headless runner: a generated 50 MB book file is read
# and its reply (a JSON array of byte values) encoded and written out, as the interface would
# receive it. Prints wall time, peak memory and MB/s of input for a few runs. Never fails a
# build: it only prints.
#
#   core/bench/read_pdf_file_runner.sh [path/to/tessary-invoke] [megabytes]
set -uo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
runner="${1:-$repo_root/build/core/tools/tessary-invoke}"
megabytes="${2:-50}"
runs=5

if [[ ! -x "$runner" ]]; then
  echo "read_pdf_file_runner: no runner at $runner (build it first)"
  exit 0
fi
if [[ ! -x /usr/bin/time ]]; then
  echo "read_pdf_file_runner: GNU time (/usr/bin/time) is needed for the peak memory"
  exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Random bytes: every value appears, as in a PDF's compressed streams.
head -c "$((megabytes * 1000 * 1000))" /dev/urandom >"$work/book.pdf"
printf '{"id":1,"cmd":"read_pdf_file","args":{"path":"%s"}}\n' "$work/book.pdf" >"$work/calls.jsonl"

# The reply is checked once, then thrown away in the timed runs.
"$runner" --no-migration --config-dir "$work/config" <"$work/calls.jsonl" >"$work/reply.jsonl"
reply_bytes="$(stat -c %s "$work/reply.jsonl")"
if ! head -c 14 "$work/reply.jsonl" | grep -q '^{"id":1,"ok":\['; then
  echo "read_pdf_file_runner: unexpected reply: $(head -c 200 "$work/reply.jsonl")"
  exit 0
fi
echo "read_pdf_file of a ${megabytes} MB file through $(basename "$runner"): reply of $((reply_bytes / 1000 / 1000)) MB"

for run in $(seq 1 "$runs"); do
  /usr/bin/time -f '%e %M' -o "$work/time.txt" \
    "$runner" --no-migration --config-dir "$work/config" <"$work/calls.jsonl" >/dev/null
  read -r seconds peak_kb <"$work/time.txt"
  awk -v s="$seconds" -v kb="$peak_kb" -v mb="$megabytes" -v run="$run" 'BEGIN {
    rate = s > 0 ? mb / s : 0
    printf "  run %d: %.2f s, peak memory %.0f MB, %.0f MB/s of input\n", run, s, kb / 1024, rate
  }'
done
