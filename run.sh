#!/usr/bin/env bash
# Installs what is missing, builds and starts the desktop program.
# Extra arguments are passed to the program.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
orvalis_install_missing
orvalis_build -DORVALIS_BUILD_TESTS=OFF -DORVALIS_BUILD_BENCH=OFF
exec "$ORVALIS_BUILD/bin/orvalis" "$@"
