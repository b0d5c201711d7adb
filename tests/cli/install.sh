#!/usr/bin/env bash
# The install rules put the programs, the desktop entry, the icon, the manual
# and Qt's Japanese texts in the standard places, and the Debian package is
# made from the same rules.
set -euo pipefail
build="$ORVALIS_BIN_DIR/.."
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr >/dev/null
root="$scratch/root/usr"
for file in bin/orvalis bin/orvalis-cli share/applications/orvalis.desktop \
            share/icons/hicolor/scalable/apps/orvalis.svg share/orvalis/Orvalis.pdf \
            share/orvalis/translations/qtbase_ja.qm; do
  [ -s "$root/$file" ] || { echo "not installed: $file"; exit 1; }
done
desktop-file-validate "$root/share/applications/orvalis.desktop"
grep -q '^Categories=Office;' "$root/share/applications/orvalis.desktop" || { echo "not in Office"; exit 1; }
grep -q '^Name\[ja\]=' "$root/share/applications/orvalis.desktop" || { echo "no Japanese name"; exit 1; }

version=$(sed -n 's/^project(Orvalis VERSION \([0-9.]*\).*/\1/p' "$ORVALIS_SOURCE_DIR/CMakeLists.txt")
[ "$("$root/bin/orvalis-cli" --version)" = "Orvalis $version" ] || { echo "cli version wrong"; exit 1; }
# The desktop program answers --version without a display.
[ "$(env -u DISPLAY QT_QPA_PLATFORM= "$root/bin/orvalis" --version)" = "Orvalis $version" ] ||
  { echo "desktop version wrong"; exit 1; }

(cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -B "$scratch/pkg" >/dev/null)
deb=$(ls "$scratch"/pkg/*.deb)
listing=$(dpkg-deb -c "$deb")
for file in ./usr/bin/orvalis ./usr/share/applications/orvalis.desktop ./usr/share/orvalis/Orvalis.pdf; do
  grep -q " $file\$" <<<"$listing" || { echo "package lacks $file"; exit 1; }
done
dpkg-deb -f "$deb" Depends | grep -q 'libqt6sql6-sqlite' || { echo "package misses driver dependency"; exit 1; }
echo "installed and packaged: $(basename "$deb")"
