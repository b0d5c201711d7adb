#!/usr/bin/env bash
# Takes the screenshots of the design windows under Xvfb over the demo report
# "商品別粗利": the column settings (docs/design-columns.png) and the formula
# editor opened on the formula column 粗利 (docs/design-formula.png); over
# "売上明細の検索" the condition settings with the list-value editor after
# "データ参照し作成" (docs/design-conditions.png). With an argument only the
# last one is taken, into that file.
# Needs a built program (build/bin/orvalis), openbox and xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
home=$(mktemp -d)
runtime=$(mktemp -d)
trap 'rm -rf "$home" "$runtime"' EXIT
export ORVALIS_HOME="$home" XDG_RUNTIME_DIR="$runtime"

shoot() { # $1: output file, $2: report file, $3: window title, $4: steps
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    openbox >/dev/null 2>&1 & sleep 1
    ./build/bin/orvalis '"$2"' & app=$!
    wid=$(xdotool search --sync --onlyvisible --name "'"$3"'" | head -1)
    xdotool windowmove "$wid" 0 25 windowsize "$wid" 1280 990; sleep 1
    xdotool windowactivate --sync "$wid"
    '"$4"'
    import -window root "'"$1"'"
    kill $app' 2>/dev/null || true
}

./build/bin/orvalis-cli make-demo "$home/Demo" >/dev/null
# The report menu of the first start is closed with Escape; the report runs first.
run='xdotool key Escape; sleep 1; xdotool key alt+i; sleep 6'
columns='xdotool mousemove 283 66 click 1; sleep 1; xdotool mousemove 69 209 click 1; sleep 2'
[ -n "${1:-}" ] || shoot docs/design-columns.png "$home/Demo/商品別粗利.azd" "商品別粗利" "$run; $columns"
[ -n "${1:-}" ] || shoot docs/design-formula.png "$home/Demo/商品別粗利.azd" "商品別粗利" "$run; $columns
    xdotool mousemove 502 379 click 1; sleep 0.5; xdotool mousemove 552 697 click 1; sleep 2"
shoot "${1:-docs/design-conditions.png}" "$home/Demo/売上明細の検索.azd" "売上明細の検索" "$run
    xdotool mousemove 93 93 click 3; sleep 1; xdotool key e; sleep 2
    xdotool mousemove 994 322 click 1; sleep 2; xdotool mousemove 769 310 click 1; sleep 2"
