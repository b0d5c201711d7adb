#!/usr/bin/env bash
# Sheets, files and columns whose names hold blanks, dots and brackets work
# end to end: make-report over "Some Sheet$" (.xlsx, .xls) and over the
# CSV file "sales 2024.csv", then run; and a report with a "contains"
# condition on "First Name" sorted by "単価 (円)" descending.
set -euo pipefail
cli="$ORVALIS_BIN_DIR/orvalis-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ORVALIS_HOME="$work/home"
fail() { echo "FAIL: $*" >&2; exit 1; }

/usr/bin/python3 - "$work" <<'EOF'
import sys, openpyxl, xlwt
work = sys.argv[1]
rows = [("id", "First Name", "No.", "単価 (円)"),
        (1, "Anna", "A-1", 300), (2, "Bob", "B.2", 100), (3, "Carla", "C 3", 200), (4, "Dan", "D4", 400)]
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Some Sheet"
for row in rows:
    ws.append(row)
wb.save(work + "/book.xlsx")
old = xlwt.Workbook(encoding="utf-8")
sheet = old.add_sheet("Some Sheet")
for r, row in enumerate(rows):
    for c, value in enumerate(row):
        sheet.write(r, c, value)
old.save(work + "/book.xls")
EOF
mkdir -p "$work/csv" "$work/defs"
printf '%s\r\n' 'id,First Name,No.,単価 (円)' '1,Anna,A-1,300' '2,Bob,B.2,100' '3,Carla,C 3,200' \
  '4,Dan,D4,400' > "$work/csv/sales 2024.csv"

excel() { echo "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=$1;Extended Properties=\"Excel 8.0;Hdr=Yes;\""; }
csv="Provider=Microsoft.Jet.OLEDB.4.0;Data Source=$work/csv;Extended Properties=\"text;Hdr=Yes;FMT=Delimited\""

check() { # label connection table
  local label=$1 conn=$2 table=$3
  "$cli" make-report "$conn" "$table" --title t1 --folder "$work/defs" --force > /dev/null 2> "$work/err.txt" \
    || { cat "$work/err.txt"; fail "$label: make-report"; }
  "$cli" run "$work/defs/t1.AZD" --db "$conn" --max 0 > "$work/out.tsv" 2> "$work/err.txt" \
    || { cat "$work/err.txt"; fail "$label: run of the made report"; }
  [ "$(head -1 "$work/out.tsv")" = $'id\tFirst Name\tNo.\t単価 (円)' ] \
    || fail "$label: header [$(head -1 "$work/out.tsv")]"
  [ "$(tail -n +2 "$work/out.tsv" | cut -f3 | sort | paste -sd ' ')" = "A-1 B.2 C 3 D4" ] \
    || fail "$label: rows [$(cat "$work/out.tsv")]"

  printf '%s\n' \
    'APP_TITLE	names' \
    "QRY_SQLCMD	$table.[id],$table.[First Name],$table.[No.],$table.[単価 (円)]" \
    "QRY_TABLE	$table" \
    'QRY_MODE	2' \
    'QRY_MAXRECS	1000' \
    "COL01_SRCNAME	id" "COL01_TBLNAME	$table" 'COL01_DSPNAME	番号' 'COL01_FLDTYPE	INTEGER' \
    'COL01_VISIBLE	1' 'COL01_POSITION	1' \
    "COL02_SRCNAME	First Name" "COL02_TBLNAME	$table" 'COL02_DSPNAME	名前' 'COL02_VISIBLE	1' 'COL02_POSITION	2' \
    "COL03_SRCNAME	No." "COL03_TBLNAME	$table" 'COL03_DSPNAME	記号' 'COL03_VISIBLE	1' 'COL03_POSITION	3' \
    "COL04_SRCNAME	単価 (円)" "COL04_TBLNAME	$table" 'COL04_DSPNAME	単価' 'COL04_FLDTYPE	INTEGER' \
    'COL04_VISIBLE	1' 'COL04_POSITION	4' \
    "SEL01_SRCNAME	First Name" "SEL01_TBLNAME	$table" 'SEL01_DSPNAME	名前' 'SEL01_FLDTYPE	STRING' \
    'SEL01_SELKIND	7' \
    "SEL02_SRCNAME	No." "SEL02_TBLNAME	$table" 'SEL02_DSPNAME	記号' 'SEL02_FLDTYPE	STRING' \
    'SEL02_SELKIND	6' \
    "SRT01_SRCNAME	単価 (円)" "SRT01_TBLNAME	$table" 'SRT01_SORTTYP	2' > "$work/names.azd"
  "$cli" run "$work/names.azd" --db "$conn" --cond 名前=a --cond 記号=D4 > "$work/out.tsv" 2> "$work/err.txt" \
    || { cat "$work/err.txt"; fail "$label: run with conditions"; }
  [ "$(tail -n +2 "$work/out.tsv" | cut -f1 | paste -sd ' ')" = "1 3" ] \
    || fail "$label: contains a, not D4, by price descending [$(cat "$work/out.tsv")]"
  "$cli" run "$work/names.azd" --db "$conn" > "$work/out.tsv" 2> "$work/err.txt" \
    || { cat "$work/err.txt"; fail "$label: run without conditions"; }
  [ "$(tail -n +2 "$work/out.tsv" | cut -f1 | paste -sd ' ')" = "4 1 3 2" ] \
    || fail "$label: by price descending [$(cat "$work/out.tsv")]"
}

check xlsx "$(excel "$work/book.xlsx")" 'Some Sheet$'
check xls "$(excel "$work/book.xls")" 'Some Sheet$'
check csv "$csv" 'sales 2024'
echo "3 passed, 0 failed"
