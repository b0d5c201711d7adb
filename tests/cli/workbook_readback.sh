#!/usr/bin/env bash
# A workbook written by orvalis-cli run --out reads back with the same
# headers and values: a report over the written sheet prints the same text
# file as the report that wrote it, row for row (compared sorted, as the two
# exports may stream in different orders; the sheet's dates come back as
# dates, which an unformatted report shows as yyyy-mm-dd). A list report:
# grouped reports write subtotal rows and blanked repeats to the sheet only.
set -euo pipefail
cli="$ORVALIS_BIN_DIR/orvalis-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ORVALIS_HOME="$work/home"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cli" make-demo "$work/demo" > /dev/null || fail "make-demo"
for def in "$work/demo/売上明細の検索.azd"; do
  name=$(basename "$def" .azd)
  "$cli" run "$def" --demo --max 0 --out "$work/$name.xlsx" > /dev/null 2>&1 || fail "$name: xlsx run"
  "$cli" run "$def" --demo --max 0 --out "$work/$name.txt" --encoding utf-8 > /dev/null 2>&1 \
    || fail "$name: text run"
  conn="Provider=Microsoft.Jet.OLEDB.4.0;Data Source=$work/$name.xlsx;Extended Properties=\"Excel 8.0;Hdr=Yes;\""
  table=$("$cli" tables "$conn" | cut -f1)
  [ "$table" = "$name\$" ] || fail "$name: tables [$table]"
  # The headers of the text file, in order, are the workbook's columns.
  header=$(head -1 "$work/$name.txt" | sed 's/^\xEF\xBB\xBF//; s/\r$//')
  columns=$("$cli" columns "$conn" "$table" | cut -f1 | paste -sd $'\t')
  [ "$header" = "$columns" ] || fail "$name: columns [$columns], header [$header]"
  # A report of every column of the sheet, as the text file shows them.
  {
    printf 'APP_TITLE\t%s\nQRY_TABLE\t%s\nQRY_MODE\t2\nQRY_MAXRECS\t0\n' "$name" "$table"
    i=0
    select=""
    while IFS= read -r column; do
      i=$((i + 1))
      n=$(printf %02d $i)
      select="$select${select:+,}$table.[$column]"
      printf 'COL%s_SRCNAME\t%s\nCOL%s_TBLNAME\t%s\nCOL%s_DSPNAME\t%s\nCOL%s_VISIBLE\t1\nCOL%s_POSITION\t%d\n' \
        "$n" "$column" "$n" "$table" "$n" "$column" "$n" "$n" "$i"
    done < <("$cli" columns "$conn" "$table" | cut -f1)
    printf 'QRY_SQLCMD\t%s\n' "$select"
  } > "$work/back.azd"
  "$cli" run "$work/back.azd" --db "$conn" --max 0 --out "$work/back.txt" --encoding utf-8 > /dev/null 2> "$work/err.txt" \
    || { cat "$work/err.txt"; fail "$name: report over the workbook"; }
  [ "$(wc -l < "$work/back.txt")" -gt 10 ] || fail "$name: too few rows read back"
  [ "$(wc -l < "$work/back.txt")" = "$(wc -l < "$work/$name.txt")" ] || fail "$name: row count differs"
  sed 's|^\([0-9]\{4\}\)-\([0-9][0-9]\)-\([0-9][0-9]\)\t|\1/\2/\3\t|' "$work/back.txt" | sort > "$work/back.sorted"
  sort "$work/$name.txt" > "$work/$name.sorted"
  cmp -s "$work/$name.sorted" "$work/back.sorted" || {
    diff "$work/$name.sorted" "$work/back.sorted" | head -5
    fail "$name: values differ"
  }
done
echo "1 passed, 0 failed"
