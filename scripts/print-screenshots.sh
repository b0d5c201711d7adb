#!/usr/bin/env bash
# Takes docs/print-preview-last-page.png under Xvfb: the demo report
# "商品別粗利" run over every row, "印刷..." (F2), then End in the preview
# (the last of some 4,800 pages). Needs a built program (build/bin/orvalis),
# openbox and xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
home=$(mktemp -d)
runtime=$(mktemp -d)
trap 'rm -rf "$home" "$runtime"' EXIT
export ORVALIS_HOME="$home" XDG_RUNTIME_DIR="$runtime"

./build/bin/orvalis-cli make-demo "$home/Demo" >/dev/null
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  openbox >/dev/null 2>&1 & sleep 1
  ./build/bin/orvalis "'"$home"'/Demo/商品別粗利.azd" & app=$!
  wid=$(xdotool search --sync --onlyvisible --name "商品別粗利" | head -1)
  xdotool windowmove "$wid" 0 25 windowsize "$wid" 1280 990; sleep 3
  # The report menu opens beside the report at the first start: moved away.
  menu=$(xdotool search --onlyvisible --name "Orvalisメニュー" | head -1)
  [ -n "$menu" ] && xdotool windowminimize "$menu"
  xdotool windowactivate --sync "$wid" key alt+i
  # The run reads every row; the preview opens once the rows are in.
  sleep 3
  pre=
  for _ in $(seq 120); do
    sleep 1
    xdotool windowactivate --sync "$wid" key F2
    sleep 1
    pre=$(xdotool search --onlyvisible --name "印刷 商品別粗利" | tail -1)
    [ -n "$pre" ] && break
  done
  xdotool windowmove "$pre" 0 25 windowsize "$pre" 1100 800; sleep 2
  xdotool windowactivate --sync "$pre" key End; sleep 2
  import -window root -crop 1100x830+0+0 docs/print-preview-last-page.png
  kill $app' || true
