#!/usr/bin/env bash
# orvalis-cli run --out FILE.xlsx | FILE.pdf: the demo sales grouped by branch
# laid out for printing; the workbook read back with openpyxl (merged branch
# cells, print titles, header, page breaks), the PDF's pages counted and one
# rendered.
set -euo pipefail
cli="$ORVALIS_BIN_DIR/orvalis-cli"
here="$(cd "$(dirname "$0")" && pwd)"
reader="$here/../core/print/read_xlsx.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ORVALIS_HOME="$work/home"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cli" make-demo "$work/demo" > /dev/null || fail "make-demo"
conn="Provider=SQLite;Data Source=$work/demo/OrvalisDemo.db"
printf '%s\n' \
  'APP_TITLE	支店別売上' \
  'QRY_SQLCMD	売上一覧.[支店名],売上一覧.[担当者名],売上一覧.[数量],売上一覧.[金額]' \
  'QRY_TABLE	売上一覧' 'QRY_MODE	2' 'QRY_MAXRECS	0' \
  'COL01_SRCNAME	支店名' 'COL01_TBLNAME	売上一覧' 'COL01_DSPNAME	支店' 'COL01_VISIBLE	1' 'COL01_POSITION	1' 'COL01_WIDTH	1600' \
  'COL02_SRCNAME	担当者名' 'COL02_TBLNAME	売上一覧' 'COL02_DSPNAME	担当_者' 'COL02_VISIBLE	1' 'COL02_POSITION	2' 'COL02_WIDTH	1600' \
  'COL03_SRCNAME	数量' 'COL03_TBLNAME	売上一覧' 'COL03_DSPNAME	数量' 'COL03_FLDTYPE	INTEGER' \
  'COL03_FORMAT	####' 'COL03_VISIBLE	1' 'COL03_POSITION	3' 'COL03_WIDTH	1600' 'COL03_TOTALFLG	1' \
  'COL04_SRCNAME	金額' 'COL04_TBLNAME	売上一覧' 'COL04_DSPNAME	金額' 'COL04_FLDTYPE	CURRENCY' \
  'COL04_FORMAT	#,###' 'COL04_VISIBLE	1' 'COL04_POSITION	4' 'COL04_WIDTH	1600' 'COL04_TOTALFLG	1' \
  'SRT01_SRCNAME	支店名' 'SRT01_TBLNAME	売上一覧' 'SRT01_SORTTYP	1' 'SRT01_GROUPING	1' 'SRT01_TOTAL	1' > "$work/branch.azd"

"$cli" run "$work/branch.azd" --db "$conn" --max 300 --out "$work/branch.xlsx" 2> "$work/err.txt" \
  || { cat "$work/err.txt"; fail "xlsx run"; }
/usr/bin/python3 "$reader" "$work/branch.xlsx" > "$work/book.json" || fail "workbook does not read back"
/usr/bin/python3 - "$work/book.json" <<'PY' || fail "workbook content"
import json, sys
book = json.load(open(sys.argv[1]))
assert book["sheets"] == ["支店別売上"], book["sheets"]
assert book["print_titles"].replace("$", "") == "1:1", book["print_titles"]
assert book["merged"] and all(r.startswith("A") for r in book["merged"]), book["merged"]
assert "支店別売上" in book["header"]["center"], book["header"]
assert book["breaks"], "no page breaks"
assert book["cells"]["B1"]["value"] == "担当\n者", book["cells"]["B1"]
assert sorted(book["widths"]) == ["A", "B", "C", "D"], book["widths"]
PY

"$cli" run "$work/branch.azd" --db "$conn" --max 300 --out "$work/branch.pdf" 2> "$work/err.txt" \
  || { cat "$work/err.txt"; fail "pdf run"; }
pages=$(pdfinfo "$work/branch.pdf" | awk '/^Pages:/ {print $2}')
[ "$pages" -ge 2 ] || fail "pdf pages: $pages"
pdftoppm -r 30 -f 1 -l 1 -gray "$work/branch.pdf" "$work/page"
page=$(ls "$work"/page-*.pgm | head -1)
# Binary PGM: header of four fields, then one byte a pixel.
dark=$(/usr/bin/python3 -c '
import sys
data = open(sys.argv[1], "rb").read()
fields, pos = [], 0
while len(fields) < 4:
    while data[pos:pos + 1].isspace():
        pos += 1
    end = pos
    while not data[end:end + 1].isspace():
        end += 1
    fields.append(data[pos:end])
    pos = end
print(sum(1 for b in data[pos + 1:] if b < 128))' "$page")
[ "$dark" -gt 200 ] || fail "page 1 looks blank ($dark dark pixels)"

# Unknown kinds keep the plain text output.
"$cli" run "$work/branch.azd" --db "$conn" --max 5 --out "$work/rows.tsv" 2> /dev/null || fail "tsv run"
[ "$(head -1 "$work/rows.tsv")" = "支店	担当_者	数量	金額" ] || fail "tsv header"
echo "print output: ok"
