#!/usr/bin/env bash
# Takes the lookup-window screenshots of docs/ under Xvfb over the demo: the
# sales search with the customer lookup open from its condition row, the
# calendar, and both steps of the binding dialog. Needs a build with tests
# (build/bin/test_lookup_shots) and openbox.
set -euo pipefail
cd "$(dirname "$0")/.."
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  openbox >/dev/null 2>&1 & sleep 1
  QT_QPA_PLATFORM=xcb ORVALIS_SHOT_DIR="$PWD/docs" ./build/bin/test_lookup_shots screenshots'
