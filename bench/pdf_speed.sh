#!/usr/bin/env bash
# The demo sales report over every row in analysis mode (about 200,000 rows,
# some 4,800 pages) written as PDF by `orvalis-cli run ... --out X.pdf`,
# beside LibreOffice converting the workbook of the same rows to PDF
# (`soffice --headless --convert-to pdf`, with a profile of its own), in one
# run: pages per second and peak memory (GNU time) of each, three runs each.
# The peer is skipped with a note when soffice is not installed.
#   bench/pdf_speed.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
cli=$(realpath "${ORVALIS_CLI:-build/bin/orvalis-cli}")
runs=${1:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ORVALIS_HOME="$work/home"
# The demo's definitions are written beside its database when it is made.
"$cli" tables --demo > /dev/null
cd "$ORVALIS_HOME/Demo"
report=(run 売上明細の検索.azd --demo --mode analysis --cond 売上日=2000/01/01..2099/12/31)

measure() { # prints "seconds peak-KiB" of a command
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" > "$work/out.log" 2>&1 || {
    cat "$work/out.log" >&2
    return 1
  }
  cat "$work/time"
}
pages() { pdfinfo "$1" | awk '/^Pages:/ { print $2 }'; }
rate() { awk -v p="$1" -v s="$2" 'BEGIN { printf "%.0f", (s > 0 ? p / s : 0) }'; }

echo "load: $(cut -d' ' -f1-3 /proc/loadavg), cores: $(nproc)"
for ((i = 1; i <= runs; i++)); do
  rm -f "$work/report.pdf"
  read -r secs kib < <(measure "$cli" "${report[@]}" --out "$work/report.pdf")
  n=$(pages "$work/report.pdf")
  echo "run $i orvalis-cli PDF: $n pages ${secs}s $(rate "$n" "$secs") pages/s peak $((kib / 1024)) MB," \
    "file $(($(stat -c %s "$work/report.pdf") / 1024 / 1024)) MB"
done

if ! command -v soffice > /dev/null; then
  echo "peer skipped: soffice (libreoffice-calc-nogui) is not installed"
  exit 0
fi
"$cli" "${report[@]}" --out "$work/report.xlsx" > /dev/null
for ((i = 1; i <= runs; i++)); do
  rm -rf "$work/lo" "$work/lo-out"
  read -r secs kib < <(measure soffice "-env:UserInstallation=file://$work/lo" --headless --convert-to pdf \
    --outdir "$work/lo-out" "$work/report.xlsx")
  n=$(pages "$work/lo-out/report.pdf")
  echo "run $i LibreOffice xlsx->PDF: $n pages ${secs}s $(rate "$n" "$secs") pages/s peak $((kib / 1024)) MB"
done
