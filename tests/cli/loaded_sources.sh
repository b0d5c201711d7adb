#!/usr/bin/env bash
# orvalis-cli run over a CSV folder (with and without "FMT=Delimited" in its
# connection string): date and "contains" conditions find the rows a literal
# comparison of the file's cells finds.
set -euo pipefail
cli="$ORVALIS_BIN_DIR/orvalis-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ORVALIS_HOME="$work/home"
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/csv"
printf '%s\r\n' 'id,day,name' '1,2001/04/01,abc' '2,2001/04/14,100%' '3,2001/04/15,a_b' \
  '4,2001/04/30,[x]' '5,2001/05/01,axb' > "$work/csv/sales.csv"

printf '%s\n' \
  'APP_TITLE	売上' \
  'QRY_SQLCMD	sales.[id],sales.[day],sales.[name]' \
  'QRY_TABLE	sales' \
  'QRY_MODE	2' \
  'QRY_MAXRECS	0' \
  'COL01_SRCNAME	id' 'COL01_TBLNAME	sales' 'COL01_DSPNAME	番号' 'COL01_FLDTYPE	INTEGER' 'COL01_VISIBLE	1' 'COL01_POSITION	1' \
  'COL02_SRCNAME	day' 'COL02_TBLNAME	sales' 'COL02_DSPNAME	日付' 'COL02_FLDTYPE	DATE' \
  'COL02_FORMAT	yyyy/mm/dd' 'COL02_VISIBLE	1' 'COL02_POSITION	2' \
  'COL03_SRCNAME	name' 'COL03_TBLNAME	sales' 'COL03_DSPNAME	名前' 'COL03_VISIBLE	1' 'COL03_POSITION	3' \
  'SEL01_SRCNAME	day' 'SEL01_TBLNAME	sales' 'SEL01_DSPNAME	日付' 'SEL01_FLDTYPE	DATE' \
  'SEL01_FORMAT	yyyy/mm/dd' 'SEL01_SELKIND	2' \
  'SEL02_SRCNAME	name' 'SEL02_TBLNAME	sales' 'SEL02_DSPNAME	名前' 'SEL02_FLDTYPE	STRING' \
  'SEL02_SELKIND	7' > "$work/sales.azd"

ids() { # run with the given options; print the ids found, one line
  "$cli" run "$work/sales.azd" --db "$conn" "$@" > "$work/out.tsv" 2> "$work/err.txt" \
    || { cat "$work/err.txt"; fail "run $*"; }
  tail -n +2 "$work/out.tsv" | cut -f1 | tr '\n' ' '
}

for ext in 'text;Hdr=Yes;FMT=Delimited' 'text;Hdr=Yes'; do
  conn="Provider=Microsoft.Jet.OLEDB.4.0;Data Source=$work/csv;Extended Properties=\"$ext\""
  [ "$(ids --cond 日付=2001/04/15)" = "3 4 5 " ] || fail "$ext: day >= 2001/04/15 gave $(ids --cond 日付=2001/04/15)"
  [ "$(ids --cond 日付=2001/04/14..2001/4/30 --op 日付=0)" = "2 3 4 " ] || fail "$ext: range"
  [ "$(ids --cond 名前=%)" = "2 " ] || fail "$ext: contains % gave $(ids --cond 名前=%)"
  [ "$(ids --cond 名前=_)" = "3 " ] || fail "$ext: contains _"
  [ "$(ids --cond 名前=[x)" = "4 " ] || fail "$ext: contains [x"
done
echo "ok"
