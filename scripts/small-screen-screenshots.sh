#!/usr/bin/env bash
# Takes the 1024x768 pictures under Xvfb: the print preview, the three steps
# of the new-report wizard, the join designer of external views and every
# page of the connection wizard, each at most the screen's size
# (docs/small-*.png, written by the test test_small_screen, which also checks
# that nothing is cut off). Needs a build with tests and openbox.
set -euo pipefail
cd "$(dirname "$0")/.."
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  openbox >/dev/null 2>&1 & sleep 1
  QT_QPA_PLATFORM=xcb ORVALIS_SHOT_DIR="$PWD/docs" ./build/bin/test_small_screen'
for f in docs/small-*.png; do
  convert "$f" -colors 96 "PNG8:$f"
done
