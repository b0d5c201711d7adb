#!/usr/bin/env bash
# Takes the analysis screenshots of docs/ under Xvfb with the demo report
# "支店・得意先別売上集計" run in analysis mode over three months: the cross
# settings beside the cross table ("支店別月別売上"), the ranking
# ("得意先売上ベスト10") with its bar graph and its pie graph, and the print
# preview of the ranking in mode "GRAPH". Needs a built program
# (build/bin/orvalis), openbox and xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
home=$(mktemp -d)
runtime=$(mktemp -d)
trap 'rm -rf "$home" "$runtime"' EXIT
export ORVALIS_HOME="$home" XDG_RUNTIME_DIR="$runtime"
./build/bin/orvalis-cli make-demo "$home/Demo" >/dev/null

# $1: the steps after the report has run (shell text run inside Xvfb).
session() {
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    set -x
    openbox >/dev/null 2>&1 & sleep 1
    ./build/bin/orvalis "'"$home"'/Demo/支店・得意先別売上集計.azd" & app=$!
    wid=$(xdotool search --sync --onlyvisible --name "支店・得意先別売上集計" | head -1)
    xdotool windowmove "$wid" 0 25 windowsize "$wid" 1280 990; sleep 2
    # The report menu shows at the first start: closed, the report stays.
    if xdotool search --onlyvisible --name "メニュー" >/dev/null; then xdotool key Escape; sleep 1; fi
    xdotool mousemove 264 93 click --repeat 3 1; sleep 0.5; xdotool key ctrl+a type "2025/01/01"
    xdotool key Tab; sleep 0.5
    xdotool mousemove 397 93 click --repeat 3 1; sleep 0.5; xdotool key ctrl+a type "2025/03/31"
    xdotool key Tab; sleep 0.5
    xdotool key alt+i; sleep 8
    '"$1"'
    kill $app' || true
}

# The settings window opens with the saved setting chosen; Tab reaches
# "集計開始" after the name list, "削除", the four axis and the value
# choosers and "保存".
session '
    xdotool windowactivate --sync "$wid" key F6; sleep 1; xdotool key c; sleep 2;
    dlg=$(xdotool search --sync --onlyvisible --name "^クロス集計$" | head -1)
    xdotool windowmove "$dlg" 0 560; sleep 0.5
    xdotool windowactivate --sync "$dlg" key Tab Tab Tab Tab Tab Tab Tab Tab space; sleep 3
    res=$(xdotool search --onlyvisible --name "^クロス集計$" | grep -v "^$dlg$" | head -1)
    xdotool windowmove "$res" 380 300 windowsize "$res" 900 560; sleep 1
    import -window root docs/analysis-cross.png'

# The ranking window opens with the saved ranking chosen; Tab reaches
# "集計開始" after the name list, "削除", the six choosers, the rank column,
# the order, the count, the check box and "保存". The graph window shows
# the bar graph; its toolbar's "円グラフ" draws the pie graph, "印刷..."
# opens the print preview.
session '
    xdotool windowactivate --sync "$wid" key F6; sleep 1; xdotool key r; sleep 2
    dlg=$(xdotool search --sync --onlyvisible --name "^ランキング$" | head -1)
    xdotool windowmove "$dlg" 0 520; sleep 0.5
    xdotool windowactivate --sync "$dlg" key Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab space; sleep 3
    res=$(xdotool search --sync --onlyvisible --name "^ランキング分析$" | head -1)
    xdotool windowmove "$res" 330 120 windowsize "$res" 940 860; sleep 2
    import -window root docs/analysis-ranking-bar.png
    # The window sits at 330,120: its toolbar runs along y 134.
    xdotool mousemove 528 134 click 1; sleep 2
    import -window root docs/analysis-ranking-pie.png
    xdotool mousemove 357 134 click 1; sleep 4
    pre=$(xdotool search --onlyvisible --name "印刷" | tail -1)
    xdotool windowmove "$pre" 0 25 windowsize "$pre" 1280 990; sleep 3
    # The last page: the sheet "グラフ" with the chart picture (End).
    xdotool windowactivate --sync "$pre" key End; sleep 2
    import -window root docs/analysis-print-graph.png'
