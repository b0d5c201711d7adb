#!/usr/bin/env bash
# Takes the pictures of the manual's walkthrough under Xvfb at 1024x768: each
# demo report opened from the demo folder and run at once with
# "検索開始" — nothing else typed or chosen (the analysis is then scrolled
# to its end, where the last subtotals and the grand total are) — into docs/walkthrough-*.png
# (scaled to the manual's page width), and the report window at 1920x1080
# (docs/desktop-1920x1080.png). Needs a built program
# (build/bin/orvalis), openbox, xdotool and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
home=$(mktemp -d)
runtime=$(mktemp -d)
trap 'rm -rf "$home" "$runtime"' EXIT
export ORVALIS_HOME="$home" XDG_RUNTIME_DIR="$runtime"

shoot() { # $1: picture name, $2: report title, $3: seconds the run may take, $4: keys after it
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    openbox >/dev/null 2>&1 & sleep 1
    ./build/bin/orvalis "'"$home"'/Demo/'"$2"'.azd" & app=$!
    wid=$(xdotool search --sync --onlyvisible --name "'"$2"'" | head -1)
    sleep 2; xdotool key Escape; sleep 1 # the report menu of the first start
    xdotool windowmove "$wid" 0 0 windowsize "$wid" 1024 768; sleep 1
    xdotool windowactivate --sync "$wid" key alt+i; sleep '"$3"'
    '"${4:+xdotool key $4; sleep 1}"'
    import -window root "docs/'"$1"'.png"
    kill $app' 2>/dev/null || true
  convert "docs/$1.png" -resize 640x "PNG8:docs/$1.png"
}

./build/bin/orvalis-cli make-demo "$home/Demo" >/dev/null
shoot walkthrough-search 売上明細の検索 6
shoot walkthrough-analysis 支店・得意先別売上集計 12 ctrl+End
shoot walkthrough-profit 商品別粗利 40
shoot walkthrough-monthly 月別売上集計 6

# The report window on a large screen: the analysis demo at 1920x1080.
xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
  openbox >/dev/null 2>&1 & sleep 1
  ./build/bin/orvalis "'"$home"'/Demo/支店・得意先別売上集計.azd" & app=$!
  wid=$(xdotool search --sync --onlyvisible --name "支店・得意先別売上集計" | head -1)
  sleep 2; xdotool key Escape; sleep 1
  xdotool windowmove "$wid" 0 0 windowsize "$wid" 1920 1080; sleep 1
  xdotool windowactivate --sync "$wid" key alt+i; sleep 12
  import -window root docs/desktop-1920x1080.png
  kill $app' 2>/dev/null || true
convert docs/desktop-1920x1080.png -colors 96 PNG8:docs/desktop-1920x1080.png
