#!/usr/bin/env bash
# The core library holds no windows: its files may not include widget headers.
set -euo pipefail
cd "$(dirname "$0")/.."
bad=$(grep -lE '#include *<(QtWidgets/|QWidget|QDialog|QMainWindow|QApplication|QMessageBox|QLabel|QPushButton)' \
      src/*/*.h src/*/*.cpp 2>/dev/null | grep -v -e '/ui/' -e '^src/main/' || true)
if [ -n "$bad" ]; then
  echo "widget headers in core files:"; echo "$bad"; exit 1
fi
echo "layer check: ok"
