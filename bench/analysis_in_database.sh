#!/usr/bin/env bash
# orvalis-cli cross --in-database over a PostgreSQL table of ROWS rows
# (default 10,000,000) beside psql running the equivalent GROUP BY by hand,
# in one run: elapsed time and peak memory of each whole process, and the
# memory of orvalis-cli at a tenth of the rows (independent of the count).
# Starts private test servers under build/ (scripts/test-servers.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${ROWS:-10000000}
source scripts/common.sh
source scripts/test-servers.sh
orvalis_start_servers > /dev/null
trap 'orvalis_stop_servers > /dev/null 2>&1 || true; rm -rf "$work"' EXIT
work=$(mktemp -d)
export ORVALIS_HOME="$work/home" PGPASSWORD="$ORVALIS_TEST_PG_PASSWORD"
psqlc=(psql -X -q -h "$ORVALIS_TEST_PG_HOST" -p "$ORVALIS_TEST_PG_PORT" -U "$ORVALIS_TEST_PG_USER" -d postgres)
conn="Provider=PostgreSQL;Data Source=$ORVALIS_TEST_PG_HOST:$ORVALIS_TEST_PG_PORT;Initial Catalog=postgres;User ID=$ORVALIS_TEST_PG_USER;Password=$ORVALIS_TEST_PG_PASSWORD"

make_table() { # $1: table, $2: rows
  "${psqlc[@]}" -c "SET client_min_messages = warning" -c "DROP TABLE IF EXISTS $1" -c "CREATE UNLOGGED TABLE $1 AS SELECT
      '支店' || lpad((i % 50)::text, 2, '0') AS branch,
      to_char(DATE '2023-01-01' + ((i * 13) % 24) * INTERVAL '1 month', 'YYYY-MM') AS month,
      ((i * 37) % 100000) / 100.0 AS amount
    FROM generate_series(1, $2) i" -c "ANALYZE $1"
}
definition() { # $1: table, $2: file
  printf '%s\n' 'APP_TITLE	支店別月別' "QRY_SQLCMD	$1.[branch],$1.[month],$1.[amount]" "QRY_TABLE	$1" \
    'QRY_MODE	2' 'QRY_MAXRECS	0' \
    "COL01_SRCNAME	branch" "COL01_TBLNAME	$1" 'COL01_DSPNAME	支店' 'COL01_VISIBLE	1' 'COL01_POSITION	1' \
    "COL02_SRCNAME	month" "COL02_TBLNAME	$1" 'COL02_DSPNAME	年月' 'COL02_VISIBLE	1' 'COL02_POSITION	2' \
    "COL03_SRCNAME	amount" "COL03_TBLNAME	$1" 'COL03_DSPNAME	金額' 'COL03_FLDTYPE	CURRENCY' \
    'COL03_FORMAT	#,###' 'COL03_VISIBLE	1' 'COL03_POSITION	3' \
    'CRS01_CRSLSTNAME	月別' "CRS01_GRPNAM00	branch" "CRS01_GRPTBL00	$1" "CRS01_GRPNAM01	month" \
    "CRS01_GRPTBL01	$1" "CRS01_VALNAM	amount" "CRS01_VALTBL	$1" > "$2"
}
measure() { # prints "seconds peak-KiB" of a command
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" > /dev/null
  cat "$work/time"
}

echo "load: $(cut -d' ' -f1-3 /proc/loadavg), cores: $(nproc), rows: $rows"
make_table sales_big "$rows" > /dev/null
make_table sales_small $((rows / 10)) > /dev/null
definition sales_big "$work/big.azd"
definition sales_small "$work/small.azd"
sql="SELECT branch, month, SUM(amount) FROM sales_big GROUP BY branch, month"
for round in 1 2 3; do
  read -r ours ours_kib < <(measure build/bin/orvalis-cli cross "$work/big.azd" --db "$conn" --name 月別 --in-database)
  read -r peer peer_kib < <(measure "${psqlc[@]}" -A -t -c "$sql")
  echo "round $round: orvalis-cli ${ours}s ${ours_kib} KiB, psql ${peer}s ${peer_kib} KiB, ratio $(awk -v a="$ours" -v b="$peer" 'BEGIN { printf "%.2f", a / b }')"
done
read -r small small_kib < <(measure build/bin/orvalis-cli cross "$work/small.azd" --db "$conn" --name 月別 --in-database)
echo "orvalis-cli at $((rows / 10)) rows: ${small}s ${small_kib} KiB"
