#!/usr/bin/env bash
# Takes the screenshots of the report design windows under Xvfb: the three
# steps of the new-report wizard over the demo database, the join designer
# with three linked tables, and the save-layout dialog. Needs a build with
# tests (build/bin/test_design_wizard) and openbox.
set -euo pipefail
cd "$(dirname "$0")/.."
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  openbox >/dev/null 2>&1 & sleep 1
  QT_QPA_PLATFORM=xcb ORVALIS_SHOT_DIR="$PWD/docs" ./build/bin/test_design_wizard screenshots'
