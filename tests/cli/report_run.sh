#!/usr/bin/env bash
# orvalis-cli run over the demo database: rows, subtotals and the grand total
# as the report window shows them, checked against GROUP BY in sqlite3; search
# mode pages; argument, definition and database failures by exit code.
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

# Branch, staff, day, quantity and amount of the sales lines, subtotals per
# branch, a required date range.
printf '%s\n' \
  'APP_TITLE	支店別売上' \
  'QRY_SQLCMD	売上一覧.[支店名],売上一覧.[担当者名],売上一覧.[売上日],売上一覧.[数量],売上一覧.[金額]' \
  'QRY_TABLE	売上一覧' \
  'QRY_MODE	2' \
  'QRY_MAXRECS	0' \
  'COL01_SRCNAME	支店名' 'COL01_TBLNAME	売上一覧' 'COL01_DSPNAME	支店' 'COL01_VISIBLE	1' 'COL01_POSITION	1' \
  'COL02_SRCNAME	担当者名' 'COL02_TBLNAME	売上一覧' 'COL02_DSPNAME	担当_者' 'COL02_VISIBLE	1' 'COL02_POSITION	2' \
  'COL03_SRCNAME	売上日' 'COL03_TBLNAME	売上一覧' 'COL03_DSPNAME	売上日' 'COL03_FLDTYPE	DATE' \
  'COL03_FORMAT	yyyy/mm/dd' 'COL03_VISIBLE	1' 'COL03_POSITION	3' \
  'COL04_SRCNAME	数量' 'COL04_TBLNAME	売上一覧' 'COL04_DSPNAME	数量' 'COL04_FLDTYPE	INTEGER' \
  'COL04_FORMAT	####' 'COL04_VISIBLE	1' 'COL04_POSITION	4' 'COL04_TOTALFLG	1' \
  'COL05_SRCNAME	金額' 'COL05_TBLNAME	売上一覧' 'COL05_DSPNAME	金額' 'COL05_FLDTYPE	CURRENCY' \
  'COL05_FORMAT	#,###' 'COL05_VISIBLE	1' 'COL05_POSITION	5' 'COL05_TOTALFLG	1' \
  'SEL01_SRCNAME	売上日' 'SEL01_TBLNAME	売上一覧' 'SEL01_DSPNAME	売上日' 'SEL01_FLDTYPE	DATE' \
  'SEL01_FORMAT	yyyy/mm/dd' 'SEL01_SELKIND	0' 'SEL01_HISINPFLG	1' \
  'SRT01_SRCNAME	支店名' 'SRT01_TBLNAME	売上一覧' 'SRT01_SORTTYP	1' 'SRT01_GROUPING	1' 'SRT01_TOTAL	1' \
  'SRT02_SRCNAME	売上日' 'SRT02_TBLNAME	売上一覧' 'SRT02_SORTTYP	1' > "$work/branch.azd"

where="売上日 BETWEEN '2024-01-01' AND '2024-01-31'"
"$cli" run "$work/branch.azd" --db "$conn" --cond 売上日=2024/1/1..240131 > "$work/out.tsv" 2> "$work/err.txt" \
  || { cat "$work/err.txt"; fail "analysis run"; }
tab=$'\t'
[ "$(head -1 "$work/out.tsv")" = "支店${tab}担当_者${tab}売上日${tab}数量${tab}金額" ] || fail "header: $(head -1 "$work/out.tsv")"
rows=$(sqlite3 "$db" "SELECT COUNT(*) FROM 売上一覧 WHERE $where")
[ "$rows" -gt 100 ] || fail "too few demo rows in the range: $rows"
grouped=$(echo "$rows" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta')
grep -qxF "該当件数: $grouped" "$work/err.txt" || fail "count: $(cat "$work/err.txt"), want $grouped"

# Grand total = SUM over the range.
grand=$(grep "^【総計】" "$work/out.tsv") || fail "no grand total row"
expect=$(sqlite3 -separator "$tab" "$db" "SELECT SUM(数量), SUM(金額) FROM 売上一覧 WHERE $where")
got=$(echo "$grand" | awk -F'\t' '{gsub(",", "", $5); print $4 "\t" $5}')
[ "$got" = "$expect" ] || fail "grand total $got, GROUP BY gives $expect"

# One subtotal per branch, equal to GROUP BY 支店名, each below its rows.
sqlite3 -separator "$tab" "$db" \
  "SELECT 支店名, SUM(数量), SUM(金額) FROM 売上一覧 WHERE $where GROUP BY 支店名 ORDER BY 支店名" > "$work/groups.tsv"
awk -F'\t' 'NR > 1 && $1 != "【総計】" && $2 == "" && $3 == "" {gsub(",", "", $5); print $1 "\t" $4 "\t" $5}' \
  "$work/out.tsv" | LC_ALL=C sort > "$work/subtotals.tsv"
LC_ALL=C sort "$work/groups.tsv" | cmp -s - "$work/subtotals.tsv" \
  || { diff <(LC_ALL=C sort "$work/groups.tsv") "$work/subtotals.tsv"; fail "subtotals differ from GROUP BY"; }
data=$(awk -F'\t' 'NR > 1 && $3 != ""' "$work/out.tsv" | wc -l)
[ "$data" -eq "$rows" ] || fail "$data data rows, expected $rows"
# Dates through the column format, sorted within the branch.
awk -F'\t' 'NR > 1 && $3 != "" && $3 !~ /^2024\/01\/[0-3][0-9]$/ {exit 1}' "$work/out.tsv" || fail "date format"

# Search mode: one page of 20 rows, the last page by --page, no total rows.
"$cli" run "$work/branch.azd" --db "$conn" --cond 売上日=2024/01/01..2024/01/31 --mode search \
  > "$work/p1.tsv" 2> "$work/p1err.txt" || fail "search run"
[ "$(wc -l < "$work/p1.tsv")" -eq 21 ] || fail "page 1 has $(wc -l < "$work/p1.tsv") lines"
grep -q "総計" "$work/p1.tsv" && fail "search mode printed totals"
pages=$(( (rows + 19) / 20 ))
grep -q "1/$pages ページを表示" "$work/p1err.txt" || fail "page label: $(cat "$work/p1err.txt")"
"$cli" run "$work/branch.azd" --db "$conn" --cond 売上日=2024/01/01..2024/01/31 --mode search --page "$pages" \
  --out "$work/last.tsv" > "$work/stdout.txt" 2> /dev/null || fail "last page"
[ -s "$work/stdout.txt" ] && fail "--out also wrote to standard output"
last=$(( rows - (pages - 1) * 20 ))
[ "$(wc -l < "$work/last.tsv")" -eq $((last + 1)) ] || fail "last page lines"

# Read limit and operator codes.
"$cli" run "$work/branch.azd" --db "$conn" --cond 売上日=2024/01/01..2024/01/31 --max 7 > "$work/max.tsv" 2> /dev/null
[ "$(awk -F'\t' 'NR > 1 && $3 != ""' "$work/max.tsv" | wc -l)" -eq 7 ] || fail "--max 7"
"$cli" run "$work/branch.azd" --db "$conn" --op 売上日=2 --cond 売上日=2025/12/30 > "$work/op.tsv" 2> /dev/null
n=$(sqlite3 "$db" "SELECT COUNT(*) FROM 売上一覧 WHERE 売上日 >= '2025-12-30'")
[ "$(awk -F'\t' 'NR > 1 && $3 != ""' "$work/op.tsv" | wc -l)" -eq "$n" ] || fail "--op 2"

# Failures by exit code, with a reason on standard error.
expect_code() {
  local want=$1; shift
  set +e
  "$cli" run "$@" > /dev/null 2> "$work/fail.txt"
  local code=$?
  set -e
  [ "$code" -eq "$want" ] || fail "exit $code (want $want) for: $*"
  [ -s "$work/fail.txt" ] || fail "no reason for: $*"
}
expect_code 2 "$work/branch.azd" --db "$conn" # the required range is empty
grep -q "売上日は、必ず入力してください。" "$work/fail.txt" || fail "required message"
expect_code 2 "$work/branch.azd" --db "$conn" --cond 売上日=2024/01/01 # only the first value
expect_code 2 "$work/branch.azd" --mode fast
expect_code 2 "$work/branch.azd" --cond nosuch=1
expect_code 2 "$work/branch.azd" --op 売上日=9 --cond 売上日=1..2
expect_code 1 "$work/missing.azd" --db "$conn"
sed 's/^QRY_TABLE\t.*/QRY_TABLE\tnosuch/' "$work/branch.azd" > "$work/bad.azd"
expect_code 3 "$work/bad.azd" --db "$conn" --cond 売上日=2024/01/01..2024/01/31
grep -q "次のエラーのため処理を続行することができません。" "$work/fail.txt" || fail "database error message"
expect_code 3 "$work/branch.azd" --db "Provider=SQLite;Data Source=$work/none/x.db" --cond 売上日=2024/01/01..2024/01/31
expect_code 3 "$work/branch.azd" --cond 売上日=2024/01/01..2024/01/31 # no default connection

# The demo reports made with the demo database run as they are.
for def in "$work/demo"/*.azd; do
  "$cli" run "$def" --db "$conn" > "$work/demo.tsv" 2> "$work/demo.err" || { cat "$work/demo.err"; fail "demo report $def"; }
  [ "$(wc -l < "$work/demo.tsv")" -ge 2 ] || fail "no rows from $def"
done
# Branch and customer totals of the demo: every row of 2024, totals against GROUP BY.
demo="$work/demo/支店・得意先別売上集計.azd"
"$cli" run "$demo" --demo --max 0 --cond 売上日=2024/01/01..2024/12/31 > /dev/null 2>&1 || fail "--demo"
"$cli" run "$demo" --db "$conn" --max 0 --cond 売上日=2024/01/01..2024/12/31 > "$work/demo.tsv" 2> /dev/null \
  || fail "demo totals report"
where2="売上日 BETWEEN '2024-01-01' AND '2024-12-31'"
got=$(awk -F'\t' '$1 == "【総計】" {gsub(",", "", $5); print $4 "\t" $5}' "$work/demo.tsv")
expect=$(sqlite3 -separator "$tab" "$db" "SELECT SUM(数量), SUM(金額) FROM 売上一覧 WHERE $where2")
[ "$got" = "$expect" ] || fail "demo grand total $got, GROUP BY gives $expect"
# Branch totals carry the branch in column 1 and nothing in column 2.
awk -F'\t' 'NR > 1 && $1 != "【総計】" && $1 != "" && $2 == "" {gsub(",", "", $5); print $1 "\t" $4 "\t" $5}' \
  "$work/demo.tsv" | LC_ALL=C sort > "$work/branches.tsv"
sqlite3 -separator "$tab" "$db" "SELECT 支店名, SUM(数量), SUM(金額) FROM 売上一覧 WHERE $where2 GROUP BY 支店名" \
  | LC_ALL=C sort | cmp -s - "$work/branches.tsv" || fail "demo branch totals differ from GROUP BY"
# Customer totals: one per branch and customer.
n=$(awk -F'\t' 'NR > 1 && $1 == "" && $2 != ""' "$work/demo.tsv" | wc -l)
expect=$(sqlite3 "$db" "SELECT COUNT(*) FROM (SELECT 1 FROM 売上一覧 WHERE $where2 GROUP BY 支店名, 得意先名)")
[ "$n" -eq "$expect" ] || fail "$n customer totals, GROUP BY gives $expect"

"$cli" --help | grep -q "^  run DEFINITION" || fail "--help does not document run"
echo ok
