#!/usr/bin/env bash
# Takes the report window screenshots of docs/ under Xvfb with the demo
# reports: "売上明細の検索" run in search mode, "支店・得意先別売上集計"
# in analysis mode over three days with branch and customer subtotals and
# the grand total, and the print preview of "商品別粗利" (the window alone,
# in few colours to keep the file small). Needs a built program
# (build/bin/orvalis), openbox, xdotool and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
home=$(mktemp -d)
runtime=$(mktemp -d)
trap 'rm -rf "$home" "$runtime"' EXIT
export ORVALIS_HOME="$home" XDG_RUNTIME_DIR="$runtime"

shoot() { # $1: output file, $2: report file ("" = the default), $3: window title, $4: steps
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    openbox >/dev/null 2>&1 & sleep 1
    ./build/bin/orvalis '"$2"' & app=$!
    wid=$(xdotool search --sync --onlyvisible --name "'"$3"'" | head -1)
    xdotool windowmove "$wid" 0 25 windowsize "$wid" 1280 990; sleep 1
    '"$4"'
    import -window root "'"$1"'"
    kill $app' 2>/dev/null || true
}

# The demo database and its reports, as the first start on the demo makes them.
./build/bin/orvalis-cli make-demo "$home/Demo" >/dev/null
shoot docs/report-search.png "$home/Demo/売上明細の検索.azd" "売上明細の検索" 'xdotool windowactivate --sync "$wid" key alt+i; sleep 6'
shoot docs/report-analysis.png "$home/Demo/支店・得意先別売上集計.azd" "支店・得意先別売上集計" '
    xdotool mousemove 264 93 click --repeat 3 1; sleep 0.5; xdotool key ctrl+a type "2025/04/01"
    xdotool key Tab; sleep 0.5
    xdotool mousemove 397 93 click --repeat 3 1; sleep 0.5; xdotool key ctrl+a type "2025/04/03"
    xdotool key Tab; sleep 0.5
    xdotool key alt+i; sleep 6; xdotool key ctrl+End; sleep 1'

# 商品別粗利 chosen in the report menu and run, then "印刷..." (the tool bar's
# second button; clicks are placed from each window's corner): the preview
# at page width on page 1.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    openbox >/dev/null 2>&1 & sleep 1
    ./build/bin/orvalis "'"$home"'/Demo/商品別粗利.azd" & app=$!
    menu=$(xdotool search --sync --onlyvisible --name "メニュー" | head -1); sleep 2
    xdotool mousemove --window "$menu" 97 126 click --repeat 2 --delay 100 1; sleep 3
    wid=$(xdotool search --sync --onlyvisible --name "^商品別粗利$" | head -1)
    xdotool windowactivate --sync "$wid" key alt+i; sleep 30
    xdotool mousemove --window "$wid" 118 16 click 1
    preview=$(xdotool search --sync --onlyvisible --name "^印刷 商品別粗利" | head -1)
    xdotool windowmove "$preview" 0 25 windowsize "$preview" 1000 740; sleep 3
    import -window "$preview" "'"$home"'/preview.png"
    kill $app' 2>/dev/null || true
convert "$home/preview.png" -strip -colors 96 PNG8:docs/print-preview.png
