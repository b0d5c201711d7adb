#!/usr/bin/env bash
# orvalis-cli run under a read limit: the rows are the first in the report's
# order in every mode, a run cut at the limit says so on standard error and
# its grand total says it covers the rows read; unusable condition values
# stop the run with exit 2. Checked against ORDER BY ... LIMIT in sqlite3.
set -euo pipefail
cli="$ORVALIS_BIN_DIR/orvalis-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ORVALIS_HOME="$work/home"
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v sqlite3 > /dev/null || { echo "SKIP: sqlite3 not installed"; exit 0; }

"$cli" make-demo "$work/demo" || fail "make-demo"
db="$work/demo/OrvalisDemo.db"
conn="Provider=SQLite;Data Source=$db"

# Slip number, day and quantity, the newest first; a quantity condition.
printf '%s\n' \
  'APP_TITLE	新しい順' \
  'QRY_SQLCMD	売上一覧.[伝票番号],売上一覧.[売上日],売上一覧.[数量]' \
  'QRY_TABLE	売上一覧' \
  'QRY_MODE	1' \
  'QRY_RECSPERPAGE	5' \
  'COL01_SRCNAME	伝票番号' 'COL01_TBLNAME	売上一覧' 'COL01_DSPNAME	伝票' 'COL01_FLDTYPE	INTEGER' \
  'COL01_VISIBLE	1' 'COL01_POSITION	1' \
  'COL02_SRCNAME	売上日' 'COL02_TBLNAME	売上一覧' 'COL02_DSPNAME	売上日' 'COL02_FLDTYPE	DATE' \
  'COL02_FORMAT	yyyy/mm/dd' 'COL02_VISIBLE	1' 'COL02_POSITION	2' \
  'COL03_SRCNAME	数量' 'COL03_TBLNAME	売上一覧' 'COL03_DSPNAME	数量' 'COL03_FLDTYPE	INTEGER' \
  'COL03_VISIBLE	1' 'COL03_POSITION	3' 'COL03_TOTALFLG	1' \
  'SEL01_SRCNAME	数量' 'SEL01_TBLNAME	売上一覧' 'SEL01_DSPNAME	数量' 'SEL01_FLDTYPE	INTEGER' 'SEL01_SELKIND	2' \
  'SEL02_SRCNAME	売上日' 'SEL02_TBLNAME	売上一覧' 'SEL02_DSPNAME	売上日' 'SEL02_FLDTYPE	DATE' \
  'SEL02_FORMAT	YYYY/MM/DD' 'SEL02_SELKIND	0' \
  'SRT01_SRCNAME	売上日' 'SRT01_TBLNAME	売上一覧' 'SRT01_SORTTYP	2' \
  'SRT02_SRCNAME	伝票番号' 'SRT02_TBLNAME	売上一覧' 'SRT02_SORTTYP	2' > "$work/newest.azd"

total=$(sqlite3 "$db" "SELECT COUNT(*) FROM 売上一覧")
[ "$total" -gt 1000 ] || fail "too few demo rows: $total"
first() { sqlite3 "$db" "SELECT 伝票番号 FROM 売上一覧 ORDER BY 売上日 DESC, 伝票番号 DESC LIMIT $1" | sort -n; }
slips() { awk -F'\t' 'NR > 1 && $1 !~ /総計/ {print $1}' "$1" | sort -n; }

# mode, rows per page, limit, rows expected on the first page
while read -r mode per max rows; do
  "$cli" run "$work/newest.azd" --db "$conn" --mode "$mode" --per-page "$per" --max "$max" \
    > "$work/out.tsv" 2> "$work/err.txt" || { cat "$work/err.txt"; fail "run $mode $per $max"; }
  [ "$(slips "$work/out.tsv")" = "$(first "$rows")" ] || fail "$mode/$per/$max: not the first $rows rows in order"
  grep -q "上限" "$work/err.txt" || fail "$mode/$per/$max: no read-limit notice: $(cat "$work/err.txt")"
done <<'TABLE'
search 0 1000 1000
search 5 1000 5
analysis 20 1000 1000
TABLE
capped=$(awk -F'\t' '$1 == "【上限までの総計】" {print $3}' "$work/out.tsv")
want=$(sqlite3 "$db" "SELECT SUM(数量) FROM (SELECT 数量 FROM 売上一覧 ORDER BY 売上日 DESC, 伝票番号 DESC LIMIT 1000)")
[ "$capped" = "$want" ] || fail "capped grand total '$capped', want $want"

# No notice when the rows fit under the limit.
"$cli" run "$work/newest.azd" --db "$conn" --mode analysis --max 100000 --cond 売上日=2024/01/01..2024/01/31 \
  > "$work/all.tsv" 2> "$work/err.txt" || fail "uncapped run"
grep -q "上限" "$work/err.txt" && fail "notice without a cap: $(cat "$work/err.txt")"
grep -q "^【総計】" "$work/all.tsv" || fail "uncapped grand total"
# No rows: a count of 0, not a blank.
"$cli" run "$work/newest.azd" --db "$conn" --cond 数量=999999 > /dev/null 2> "$work/err.txt"
grep -qxF "該当件数: 0" "$work/err.txt" || fail "no rows: $(cat "$work/err.txt")"

# Unusable values: exit 2, the message names the condition, no rows printed.
while IFS='|' read -r cond message; do
  set +e
  "$cli" run "$work/newest.azd" --db "$conn" --cond "$cond" > "$work/out.tsv" 2> "$work/err.txt"
  code=$?
  set -e
  [ "$code" -eq 2 ] || fail "exit $code for $cond"
  grep -qF "$message" "$work/err.txt" || fail "message for $cond: $(cat "$work/err.txt")"
  [ -s "$work/out.tsv" ] && fail "rows printed for $cond"
done <<'TABLE'
売上日=2025/02/30|売上日の値「2025/02/30」は日付として使えません。
数量=１２ａ|数量の値「１２ａ」は数値として使えません。
TABLE

# Japanese dates as typed filter exactly the days they name.
"$cli" run "$work/newest.azd" --db "$conn" --mode analysis --max 0 --cond '売上日=令和6年1月5日..R06/01/07' \
  > "$work/era.tsv" 2> /dev/null || fail "era dates"
want=$(sqlite3 "$db" "SELECT COUNT(*) FROM 売上一覧 WHERE 売上日 BETWEEN '2024-01-05' AND '2024-01-07'")
[ "$want" -gt 0 ] || fail "no demo rows on those days"
[ "$(slips "$work/era.tsv" | wc -l)" -eq "$want" ] || fail "era date range rows"
echo ok
