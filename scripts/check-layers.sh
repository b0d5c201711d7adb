#!/usr/bin/env bash
# Rules of the architecture kept by the build:
# - the core library holds no windows: its files may not include widget headers;
# - shell (home, settings, files, the main window frame, messages) sits below
#   the areas that use it: its files include no database code. Start-up,
#   which wires every area together, lives in src/main/.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
bad=$(grep -lE '#include *<(QtWidgets/|QWidget|QDialog|QMainWindow|QApplication|QMessageBox|QLabel|QPushButton)' \
      src/*/*.h src/*/*.cpp 2>/dev/null | grep -v -e '/ui/' -e '^src/main/' || true)
if [ -n "$bad" ]; then
  echo "widget headers in core files:"; echo "$bad"; status=1
fi
# "lower folder:folder it may not include"
for rule in shell:db; do
  lower=${rule%%:*} upper=${rule##*:}
  bad=$(grep -rnE "#include *\"(\\.\\./)*${upper}/" "src/${lower}" 2>/dev/null || true)
  if [ -n "$bad" ]; then
    echo "src/${lower} includes src/${upper}:"; echo "$bad"; status=1
  fi
done
[ "$status" -eq 0 ] && echo "layer check: ok"
exit "$status"
