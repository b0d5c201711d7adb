#!/usr/bin/env bash
# Peak memory and elapsed time of `orvalis-cli run --mode search --out FILE`
# (every row of the query streamed to the file) over SQLite tables of
# 200,000 and 1,000,000 rows, for CSV, workbook and report data files,
# beside sqlite3 writing the same rows as CSV in the same run. The memory of
# a streamed export must not grow with the row count.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=${ORVALIS_CLI:-build/bin/orvalis-cli}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ORVALIS_HOME="$work/home"

make_table() { # $1: database, $2: rows
  sqlite3 "$1" "CREATE TABLE sales(branch TEXT, code TEXT, day TEXT, qty INTEGER, amount REAL);
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $2)
    INSERT INTO sales SELECT '支店' || (i % 50), 'C' || i, date('2023-01-01', '+' || (i % 700) || ' days'),
      i % 97, (i * 37 % 100000) / 100.0 FROM n;"
}
printf '%s\n' 'APP_TITLE	明細' 'QRY_SQLCMD	sales.[branch],sales.[code],sales.[day],sales.[qty],sales.[amount]' \
  'QRY_TABLE	sales' 'QRY_MODE	2' 'QRY_MAXRECS	0' \
  'COL01_SRCNAME	branch' 'COL01_TBLNAME	sales' 'COL01_DSPNAME	支店' 'COL01_VISIBLE	1' 'COL01_POSITION	1' \
  'COL02_SRCNAME	code' 'COL02_TBLNAME	sales' 'COL02_DSPNAME	コード' 'COL02_VISIBLE	1' 'COL02_POSITION	2' \
  'COL03_SRCNAME	day' 'COL03_TBLNAME	sales' 'COL03_DSPNAME	日付' 'COL03_FLDTYPE	DATE' \
  'COL03_FORMAT	yyyy/mm/dd' 'COL03_VISIBLE	1' 'COL03_POSITION	3' \
  'COL04_SRCNAME	qty' 'COL04_TBLNAME	sales' 'COL04_DSPNAME	数量' 'COL04_FLDTYPE	INTEGER' \
  'COL04_FORMAT	#,###' 'COL04_VISIBLE	1' 'COL04_POSITION	4' \
  'COL05_SRCNAME	amount' 'COL05_TBLNAME	sales' 'COL05_DSPNAME	金額' 'COL05_FLDTYPE	CURRENCY' \
  'COL05_FORMAT	#,##0.00' 'COL05_VISIBLE	1' 'COL05_POSITION	5' > "$work/list.azd"
measure() { # prints "seconds peak-KiB" of a command
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" > /dev/null 2>&1
  cat "$work/time"
}

echo "load: $(cut -d' ' -f1-3 /proc/loadavg), cores: $(nproc)"
for rows in 200000 1000000; do
  db="$work/sales$rows.db"
  make_table "$db" "$rows"
  for ext in csv xlsx orvd; do
    read -r secs kib < <(measure "$cli" run "$work/list.azd" --db "Provider=SQLite;Data Source=$db" \
      --mode search --out "$work/out.$ext")
    echo "$rows rows $ext: orvalis-cli ${secs}s ${kib} KiB, file $(stat -c %s "$work/out.$ext") bytes"
    rm -f "$work/out.$ext"
  done
  read -r secs kib < <(measure sqlite3 -csv -header -cmd ".output $work/peer.csv" "$db" "SELECT * FROM sales")
  echo "$rows rows csv: sqlite3 ${secs}s ${kib} KiB"
done
