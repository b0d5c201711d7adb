#!/usr/bin/env bash
# Takes the two report window screenshots of docs/ under Xvfb: the demo
# report "売上一覧" in search mode, and in analysis mode over three days of
# furniture sales with branch and category subtotals and the grand total.
# Needs a built program (build/bin/orvalis), openbox and xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
home=$(mktemp -d)
runtime=$(mktemp -d)
trap 'rm -rf "$home" "$runtime"' EXIT
export ORVALIS_HOME="$home" XDG_RUNTIME_DIR="$runtime"

shoot() { # $1: output file, $2: steps after the window is placed
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    openbox >/dev/null 2>&1 & sleep 1
    ./build/bin/orvalis & app=$!
    wid=$(xdotool search --sync --onlyvisible --name "売上明細一覧" | head -1)
    xdotool windowmove "$wid" 0 25 windowsize "$wid" 1280 990; sleep 1
    '"$2"'
    import -window root "'"$1"'"
    kill $app' 2>/dev/null || true
}

# Search mode: the report as it opens, run with its initial conditions.
shoot docs/report-search.png 'xdotool windowactivate --sync "$wid" key alt+i; sleep 5'
# Analysis mode: date range to 2025/04/03, category "家具", mode switched on
# the run settings tab, run, then the end of the grid with the grand total.
shoot docs/report-analysis.png '
    xdotool mousemove 397 93 click --repeat 3 1; sleep 0.5; xdotool key ctrl+a type "2025/04/03"
    xdotool key Tab; sleep 0.5
    xdotool mousemove 264 137 click 1; sleep 0.3; xdotool type "家具"; xdotool key Tab; sleep 0.5
    xdotool mousemove 282 62 click 1; sleep 1
    xdotool mousemove 236 98 click 1; sleep 1
    xdotool key alt+i; sleep 5; xdotool key ctrl+End; sleep 1'
