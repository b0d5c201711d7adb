#!/usr/bin/env bash
# The demo report 商品別粗利 over all its rows as a workbook and as a PDF,
# read back: the grand totals (quantity, amount, cost and the profit formula)
# equal sqlite3's sums digit for digit (the amounts whole, with their
# separators, in the PDF), and every product's subtotal row keeps its
# caption. The report opens folded to its product totals: the text output
# is one row per product with sqlite3's figures, and the grand total.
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
cost=$(sqlite3 "$db" "SELECT SUM(売上明細.原価) FROM $from")
products=$(sqlite3 "$db" "SELECT COUNT(DISTINCT 商品.商品名) FROM $from")
[ "$cost" -gt 0 ] && [ "$cost" -lt "$amount" ] || fail "demo cost $cost against amount $amount"
[ "${#amount}" -ge 11 ] || fail "the demo amounts are too small to show cutting: $amount"

# Both files at once (each reads all rows).
"$cli" run "$def" --db "$conn" --max 0 --out "$work/gp.xlsx" > /dev/null 2> "$work/xlsx.err" &
xlsx_pid=$!
"$cli" run "$def" --db "$conn" --max 0 --out "$work/gp.pdf" > /dev/null 2> "$work/pdf.err" || fail "pdf: $(cat "$work/pdf.err")"
wait "$xlsx_pid" || fail "xlsx: $(cat "$work/xlsx.err")"

/usr/bin/python3 - "$work/gp.xlsx" "$qty" "$amount" "$products" "$cost" << 'EOF' || fail "workbook read back"
import sys
import openpyxl

path, qty, amount, products, cost = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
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
assert isinstance(grand[3], (int, float)) and grand[3] == cost, ("cost", grand[3], cost)
assert isinstance(grand[4], (int, float)) and grand[4] == amount - cost, ("profit", grand[4], amount - cost)
assert len(captions) == products, ("subtotal captions", len(captions), products)
EOF

pdftotext -layout "$work/gp.pdf" "$work/gp.txt"
grouped=$(printf "%'d" "$amount" 2> /dev/null || true)
[ -n "$grouped" ] && [ "$grouped" != "$amount" ] || grouped=$(echo "$amount" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta')
line=$(grep '【総計】' "$work/gp.txt" | tail -1)
echo "$line" | grep -qE "(^|[^0-9,])$qty([^0-9,]|$)" || fail "PDF grand total of quantity: $line (sqlite3: $qty)"
echo "$line" | grep -qE "(^|[^0-9,])$grouped([^0-9,]|$)" || fail "PDF grand total of amounts: $line (sqlite3: $grouped)"
profit=$(echo "$((amount - cost))" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta')
echo "$line" | grep -qE "(^|[^0-9,])$profit([^0-9,]|$)" || fail "PDF grand total of profit: $line (sqlite3: $profit)"
# Folded to product totals, every product shows as its subtotal's caption.
sqlite3 "$db" "SELECT DISTINCT 商品.商品名 FROM $from" > "$work/names.txt"
while IFS= read -r name; do
  grep -qF -- "$name" "$work/gp.txt" || fail "PDF: $name has no subtotal caption"
done < "$work/names.txt"

# The text output: the header, one total row per product and the grand total.
"$cli" run "$def" --db "$conn" --max 0 > "$work/gp.tsv" 2> "$work/tsv.err" || fail "tsv: $(cat "$work/tsv.err")"
[ "$(wc -l < "$work/gp.tsv")" -eq $((products + 2)) ] || fail "folded output: $(wc -l < "$work/gp.tsv") lines, $products products"
tab=$'\t'
awk -F'\t' 'NR > 1 && $1 != "【総計】" {gsub(",", ""); print $1 "\t" $2 "\t" $3 "\t" $4 "\t" $5}' "$work/gp.tsv" \
  | LC_ALL=C sort > "$work/per-product.tsv"
sqlite3 -separator "$tab" "$db" "SELECT 商品.商品名, SUM(売上明細.数量), SUM(売上明細.金額), SUM(売上明細.原価),
  SUM(売上明細.金額) - SUM(売上明細.原価) FROM $from GROUP BY 商品.商品名" | LC_ALL=C sort \
  | cmp -s - "$work/per-product.tsv" || fail "product totals differ from GROUP BY: $(head -3 "$work/per-product.tsv")"
echo "ok"
