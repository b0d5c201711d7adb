#!/usr/bin/env bash
# Takes the desktop pictures of docs/ under Xvfb at 800x600 with the demo
# reports: the report window and its settings tab, a disabled button's tooltip, a text box's
# context menu, a message box, a file dialog and the built-in help window,
# all in Japanese. Needs a built program (build/bin/orvalis), openbox and
# xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
home=$(mktemp -d)
runtime=$(mktemp -d)
trap 'rm -rf "$home" "$runtime"' EXIT
export ORVALIS_HOME="$home" XDG_RUNTIME_DIR="$runtime"

./build/bin/orvalis-cli make-demo "$home/Demo" >/dev/null
xvfb-run -a -s "-screen 0 800x600x24" bash -c '
  shot() { sleep "$2"; import -window root "docs/$1.png"; }
  openbox >/dev/null 2>&1 & sleep 1
  ./build/bin/orvalis "'"$home"'/Demo/売上明細の検索.azd" & app=$!
  wid=$(xdotool search --sync --onlyvisible --name "売上明細の検索" | head -1)
  sleep 2; xdotool key Escape; sleep 1 # the report menu of the first start
  xdotool windowmove "$wid" 0 0 windowsize "$wid" 800 600
  shot desktop-800x600 1.5
  xdotool mousemove 280 42 click 1; shot desktop-settings 1 # " 動作設定 " at the lowest pane
  xdotool mousemove 40 42 click 1; sleep 0.5
  xdotool mousemove 120 14; shot desktop-tooltip 3 # "印刷..." waits for rows
  xdotool mousemove 290 69 click 3; shot desktop-context-menu 1.5
  xdotool key Escape; sleep 0.5
  xdotool key F8; sleep 1; xdotool key Down Down Return; shot desktop-message 1.5
  xdotool key Return; sleep 0.5
  xdotool key F1; sleep 1; xdotool key o; shot desktop-file-dialog 2.5
  xdotool key Escape; sleep 0.5
  xdotool key F8; sleep 1; xdotool key Down Return; shot desktop-help 3
  kill $app' 2>/dev/null || true
for f in docs/desktop-*.png; do
  convert "$f" -colors 96 "PNG8:$f"
done
