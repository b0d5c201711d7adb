#!/usr/bin/env bash
# The build renders the user guide into a PDF of several pages whose text is
# the Japanese guide.
set -euo pipefail
pdf="$ORVALIS_BIN_DIR/../share/Orvalis.pdf"
[ -s "$pdf" ] || { echo "no manual at $pdf"; exit 1; }
pages=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
[ "$pages" -ge 2 ] || { echo "manual has $pages pages"; exit 1; }
# Read whole first: grep -q stopping early would fail the pipe (SIGPIPE).
text=$(pdftotext "$pdf" -)
grep -q "レポートの実行" <<< "$text" || { echo "manual text missing"; exit 1; }
echo "manual: $pages pages"
