#!/usr/bin/env bash
# Runs the cross-table and ranking benchmark beside pandas on the same
# 1,000,000 rows, one after the other in one run, and prints both with the
# ratio. Needs build/bin/bench_analysis_tables (-DORVALIS_BUILD_BENCH=ON)
# and python3-pandas.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "load: $(cut -d' ' -f1-3 /proc/loadavg), cores: $(nproc)"
ours=$(build/bin/bench_analysis_tables --benchmark_format=csv 2>/dev/null | grep '^"BM_')
theirs=$(/usr/bin/python3 bench/analysis_pandas.py) # Debian's python3-pandas
echo "$ours" | cut -d, -f1,3,5
echo "$theirs"
ms() { echo "$ours" | grep "$1" | cut -d, -f3; }
pd() { echo "$theirs" | grep "pandas $1:" | sed 's/.*rows: \([0-9.]*\) ms.*/\1/'; }
awk -v a="$(ms BM_CrossTable)" -v b="$(pd cross)" 'BEGIN { printf "cross: Orvalis %.1f ms, pandas %.1f ms, ratio %.2f (target <= 0.5)\n", a, b, a / b }'
awk -v a="$(ms BM_Ranking)" -v b="$(pd rank)" 'BEGIN { printf "rank:  Orvalis %.1f ms, pandas %.1f ms, ratio %.2f (target <= 1)\n", a, b, a / b }'
