#!/usr/bin/env bash
# The demo report 商品別粗利 over all its rows as a workbook and as a PDF,
# read back: the grand totals equal sqlite3's sums digit for digit (the
# amount's figure whole, with its separators, in the PDF), and every
# product's subtotal row keeps its caption.
set -euo pipefail
cli="$ORVALIS_BIN_DIR/orvalis-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ORVALIS_HOME="$work/home"
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v sqlite3 > /dev/null || { echo "SKIP: sqlite3 not installed"; exit 0; }
command -v pdftotext > /dev/null || { echo "SKIP: pdftotext not installed"; exit 0; }

"$cli" make-demo "$work/demo" > /dev/null || fail "make-demo"
db="$work/demo/OrvalisDemo.db"
conn="Provider=SQLite;Data Source=$db"
def="$work/demo/商品別粗利.azd"
from="売上明細 INNER JOIN 商品 ON 売上明細.商品コード = 商品.商品コード"
qty=$(sqlite3 "$db" "SELECT SUM(売上明細.数量) FROM $from")
amount=$(sqlite3 "$db" "SELECT SUM(売上明細.金額) FROM $from")
products=$(sqlite3 "$db" "SELECT COUNT(DISTINCT 商品.商品名) FROM $from")
[ "${#amount}" -ge 11 ] || fail "the demo amounts are too small to show cutting: $amount"

# Both files at once (each reads all rows).
"$cli" run "$def" --db "$conn" --max 0 --out "$work/gp.xlsx" > /dev/null 2> "$work/xlsx.err" &
xlsx_pid=$!
"$cli" run "$def" --db "$conn" --max 0 --out "$work/gp.pdf" > /dev/null 2> "$work/pdf.err" || fail "pdf: $(cat "$work/pdf.err")"
wait "$xlsx_pid" || fail "xlsx: $(cat "$work/xlsx.err")"

/usr/bin/python3 - "$work/gp.xlsx" "$qty" "$amount" "$products" << 'EOF' || fail "workbook read back"
import sys
import openpyxl

path, qty, amount, products = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
ws = openpyxl.load_workbook(path, read_only=True).worksheets[0]
grand = None
captions = set()
for row in ws.iter_rows(min_row=2):
    cells = list(row)
    fill = cells[1].fill.fill_type == "solid" if cells[1].fill is not None else False
    a = cells[0].value
    if a == "【総計】":
        grand = [c.value for c in cells]
    elif fill and a:
        captions.add(a)
assert grand is not None, "no grand total row"
assert isinstance(grand[1], (int, float)) and int(grand[1]) == qty, ("quantity", grand[1], qty)
assert isinstance(grand[2], (int, float)) and int(grand[2]) == amount and grand[2] == amount, ("amount", grand[2], amount)
assert len(captions) == products, ("subtotal captions", len(captions), products)
EOF

pdftotext -layout "$work/gp.pdf" "$work/gp.txt"
grouped=$(printf "%'d" "$amount" 2> /dev/null || true)
[ -n "$grouped" ] && [ "$grouped" != "$amount" ] || grouped=$(echo "$amount" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta')
line=$(grep '【総計】' "$work/gp.txt" | tail -1)
echo "$line" | grep -qE "(^|[^0-9,])$qty([^0-9,]|$)" || fail "PDF grand total of quantity: $line (sqlite3: $qty)"
echo "$line" | grep -qE "(^|[^0-9,])$grouped([^0-9,]|$)" || fail "PDF grand total of amounts: $line (sqlite3: $grouped)"
# Every product shows on its rows and again as its subtotal's caption.
sqlite3 "$db" "SELECT DISTINCT 商品.商品名 FROM $from" > "$work/names.txt"
while IFS= read -r name; do
  n=$(grep -cF -- "$name" "$work/gp.txt" || true)
  [ "$n" -ge 2 ] || fail "PDF: $name shows $n times (no subtotal caption)"
done < "$work/names.txt"
echo "ok"
