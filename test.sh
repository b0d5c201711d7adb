#!/usr/bin/env bash
# Installs what is missing, builds, starts the test database servers, runs
# every test and stops the servers again.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
orvalis_install_missing
orvalis_build -DORVALIS_BUILD_TESTS=ON -DORVALIS_BUILD_BENCH=ON

source "$ORVALIS_ROOT/scripts/test-servers.sh"
trap orvalis_stop_servers EXIT
orvalis_start_servers

bash "$ORVALIS_ROOT/scripts/check-format.sh"
bash "$ORVALIS_ROOT/scripts/check-layers.sh"

export XDG_RUNTIME_DIR="$ORVALIS_BUILD/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
cd "$ORVALIS_BUILD"
ctest --output-on-failure -j 2
