#!/usr/bin/env bash
# orvalis-cli run --out by extension over the demo database: CSV and text in
# CP932 (or UTF-8 with a byte-order mark), CR LF, numbers from their values
# (the sum of the file's amounts equals SUM in sqlite3), no total rows; a
# report data file, a workbook and a PDF; refused combinations by exit code.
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
  'COL04_FORMAT	#,###' 'COL04_VISIBLE	1' 'COL04_POSITION	4' 'COL04_TOTALFLG	1' \
  'COL05_SRCNAME	金額' 'COL05_TBLNAME	売上一覧' 'COL05_DSPNAME	金額' 'COL05_FLDTYPE	CURRENCY' \
  'COL05_FORMAT	#,###' 'COL05_VISIBLE	1' 'COL05_POSITION	5' 'COL05_TOTALFLG	1' \
  'SEL01_SRCNAME	売上日' 'SEL01_TBLNAME	売上一覧' 'SEL01_DSPNAME	売上日' 'SEL01_FLDTYPE	DATE' \
  'SEL01_FORMAT	yyyy/mm/dd' 'SEL01_SELKIND	0' 'SEL01_HISINPFLG	1' \
  'SRT01_SRCNAME	支店名' 'SRT01_TBLNAME	売上一覧' 'SRT01_SORTTYP	1' 'SRT01_GROUPING	1' 'SRT01_TOTAL	1' > "$work/branch.azd"
where="売上日 BETWEEN '2024-01-01' AND '2024-01-31'"
run() { "$cli" run "$work/branch.azd" --db "$conn" --cond 売上日=2024/1/1..2024/1/31 "$@"; }
rows=$(sqlite3 "$db" "SELECT COUNT(*) FROM 売上一覧 WHERE $where")
sum=$(sqlite3 "$db" "SELECT SUM(金額) FROM 売上一覧 WHERE $where")
[ "$rows" -gt 100 ] || fail "too few demo rows: $rows"

# CSV in CP932.
run --out "$work/out.csv" > /dev/null 2> "$work/err.txt" || { cat "$work/err.txt"; fail "csv run"; }
grep -qxF "$work/out.csvへ保存しました。" "$work/err.txt" || fail "message: $(cat "$work/err.txt")"
iconv -f CP932 -t UTF-8 "$work/out.csv" > "$work/csv-utf8.txt" || fail "not CP932"
[ "$(head -c 3 "$work/out.csv" | od -An -tx1 | tr -d ' ')" != "efbbbf" ] || fail "CP932 file has a byte-order mark"
[ "$(head -1 "$work/csv-utf8.txt")" = $'"支店","担当_者","売上日","数量","金額"\r' ] || fail "csv header: $(head -1 "$work/csv-utf8.txt")"
lines=$(wc -l < "$work/csv-utf8.txt")
[ "$lines" -eq $((rows + 1)) ] || fail "csv has $lines lines, want $((rows + 1)) (no total rows)"
[ "$(grep -c $'\r$' "$work/csv-utf8.txt")" -eq "$lines" ] || fail "not every line ends in CR LF"
grep -q '【総計】' "$work/csv-utf8.txt" && fail "total row in the csv"
got=$(tail -n +2 "$work/csv-utf8.txt" | tr -d '\r' | awk -F, '{s += $NF} END {print s}')
[ "$got" = "$sum" ] || fail "csv amounts sum to $got, sqlite3 says $sum"
sed -n 2p "$work/csv-utf8.txt" | grep -qE '^"[^"]+","[^"]+","[0-9/]+",[0-9]+,[0-9]+'$'\r''$' \
  || fail "csv row: $(sed -n 2p "$work/csv-utf8.txt")"

# Tab-separated text in UTF-8 with a byte-order mark.
run --out "$work/out.txt" --encoding utf-8 > /dev/null 2>&1 || fail "txt run"
[ "$(head -c 3 "$work/out.txt" | od -An -tx1 | tr -d ' ')" = "efbbbf" ] || fail "no byte-order mark"
[ "$(head -1 "$work/out.txt" | tail -c +4)" = $'支店\t担当_者\t売上日\t数量\t金額\r' ] || fail "txt header"
[ "$(wc -l < "$work/out.txt")" -eq $((rows + 1)) ] || fail "txt line count"

# A report data file: the grid with its total rows.
run --out "$work/out.orvd" > /dev/null 2>&1 || fail "orvd run"
[ "$(head -c 4 "$work/out.orvd")" = "ORVD" ] || fail "not a report data file"

# A workbook and a PDF through the sheet writer.
run --out "$work/out.xlsx" > /dev/null 2> "$work/err.txt" || { cat "$work/err.txt"; fail "xlsx run"; }
[ "$(head -c 2 "$work/out.xlsx")" = "PK" ] || fail "not a workbook"
run --out "$work/out.pdf" > /dev/null 2>&1 || fail "pdf run"
[ "$(head -c 4 "$work/out.pdf")" = "%PDF" ] || fail "not a PDF"

# Search mode: a file holds every row of the query, unless --page names one.
run --mode search --per-page 100 --out "$work/search.csv" > /dev/null 2>&1 || fail "search csv"
[ "$(wc -l < "$work/search.csv")" -eq $((rows + 1)) ] || fail "search export has $(wc -l < "$work/search.csv") lines, want $((rows + 1))"
# Streamed batch by batch, the rows are those of the whole-grid export.
cmp <(tail -n +2 "$work/search.csv" | sort) <(tail -n +2 "$work/out.csv" | sort) > /dev/null \
  || fail "the streamed search export differs from the analysis export"
# ...in the order the pages show: the database sorts the one pass as it sorts pages.
cmp <(iconv -f CP932 -t UTF-8 "$work/search.csv" | tail -n +2 | cut -d, -f1 | tr -d '"\r') \
    <(sqlite3 "$db" "SELECT 支店名 FROM 売上一覧 WHERE $where ORDER BY 支店名") > /dev/null \
  || fail "the search export is not in the report's order"
run --mode search --per-page 100 --out "$work/search.xlsx" > /dev/null 2>&1 || fail "search xlsx"
/usr/bin/python3 -c "import openpyxl,sys; sys.exit(0 if openpyxl.load_workbook(sys.argv[1]).worksheets[0].max_row == $rows + 1 else 1)" \
  "$work/search.xlsx" || fail "search workbook does not hold every row"
# Every kind but PDF is streamed batch by batch; each file equals the one
# written from a grid of the same rows (one page holding them all), over
# more rows than one batch of the database.
days=(--cond 売上日=2024/1/1..2024/1/10)
qrows=$(sqlite3 "$db" "SELECT COUNT(*) FROM 売上一覧 WHERE 売上日 BETWEEN '2024-01-01' AND '2024-01-10'")
[ "$qrows" -gt 1024 ] || fail "too few demo rows for several batches: $qrows"
for ext in csv txt orvd xlsx; do
  "$cli" run "$work/branch.azd" --db "$conn" "${days[@]}" --mode search --per-page 100 \
    --out "$work/stream.$ext" > /dev/null 2> "$work/err.txt" || fail "streamed $ext: $(cat "$work/err.txt")"
  "$cli" run "$work/branch.azd" --db "$conn" "${days[@]}" --mode search --per-page 100000 --page 1 \
    --out "$work/grid.$ext" > /dev/null 2> "$work/err.txt" || fail "grid $ext: $(cat "$work/err.txt")"
  if [ "$ext" = xlsx ]; then
    reader="$(cd "$(dirname "$0")" && pwd)/../core/print/read_xlsx.py"
    /usr/bin/python3 "$reader" "$work/stream.xlsx" > "$work/stream.json" || fail "streamed workbook unreadable"
    /usr/bin/python3 "$reader" "$work/grid.xlsx" > "$work/grid.json" || fail "grid workbook unreadable"
    grep -q "\"max_row\": $((qrows + 1))" "$work/stream.json" || fail "streamed workbook rows"
    cmp -s "$work/stream.json" "$work/grid.json" || fail "the streamed workbook differs from the grid's"
  else
    cmp -s "$work/stream.$ext" "$work/grid.$ext" || fail "the streamed $ext differs from the grid's"
  fi
done
run --mode search --per-page 100 --page 2 --out "$work/page.csv" > /dev/null 2>&1 || fail "search page csv"
[ "$(wc -l < "$work/page.csv")" -eq 101 ] || fail "page export has $(wc -l < "$work/page.csv") lines, want 101"

# Refused: --encoding without a text file, unknown encodings.
set +e
run --out "$work/x.orvd" --encoding utf-8 > /dev/null 2>&1; [ $? -eq 2 ] || fail "--encoding with .orvd"
run --out "$work/x.xlsx" --encoding cp932 > /dev/null 2>&1; [ $? -eq 2 ] || fail "--encoding with .xlsx"
run --out "$work/x.csv" --encoding latin1 > /dev/null 2>&1; [ $? -eq 2 ] || fail "unknown encoding"
run --out "$work/x.csv" --encoding > /dev/null 2>&1; [ $? -eq 2 ] || fail "--encoding without value"
run --out "$work/x.csv" --db "Provider=SQLite;Data Source=$work/none/x.db" > /dev/null 2>&1
[ -e "$work/x.csv" ] && fail "file written on a failed run"
set -e
echo "ok"
