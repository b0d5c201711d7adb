#!/usr/bin/env bash
# orvalis-cli show: prints a definition as a save writes it, the same text
# every time, and fails with a reason for a file that does not load.
set -euo pipefail
cli="$ORVALIS_BIN_DIR/orvalis-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ORVALIS_HOME="$work/home"
fail() { echo "FAIL: $*" >&2; exit 1; }

# A hand-written file: CR LF line ends, lower-case keys, escapes, a missing
# COL02 that ends the column list, no line end after the last row.
printf '%s\r\n' \
  '//_DATE	2001/04/01 09:08:07' \
  'app_title	売上\tQ1' \
  'QRY_SQLCMD	Orders.[No],Orders.[Qty]' \
  'QRY_MODE	1.5' \
  'COL01_SRCNAME	Qty' \
  'COL01_TBLNAME	Orders' \
  'COL01_FORMULA	[a]~+~1\r\n\\x' \
  'COL03_SRCNAME	Never' \
  'SEL01_SRCNAME	Kind' \
  'SRT01_SRCNAME	Qty' \
  'SRT01_SORTTYP	 2 ' \
  'SEL201_SRCNAME	Hidden' \
  'SEL201_LISTVALUE	A\tB' \
  'RNK01_RANKLSTNAME	上位10' \
  'RNK01_GRPCNTMAX	1' \
  'RNK01_DSPCNTMAX	1' \
  'RNK01_VALCNTMAX	1' \
  'RNK01_VALTYP01	4' \
  'RNK01_RANKOTHERS	0' \
  'CRS01_CRSLSTNAME	月別' \
  'CRS01_DSPTBL01	Orders' > "$work/a.azd"
printf 'PAPER3_PAPERSIZE\t9x' >> "$work/a.azd"

"$cli" show "$work/a.azd" > "$work/first.txt" || fail "show of a valid file failed"
"$cli" show "$work/a.azd" > "$work/second.txt"
cmp -s "$work/first.txt" "$work/second.txt" || fail "two shows differ"

# What show prints is itself a definition file that shows the same.
cp "$work/first.txt" "$work/b.azd"
"$cli" show "$work/b.azd" > "$work/third.txt"
cmp -s "$work/first.txt" "$work/third.txt" || { diff "$work/first.txt" "$work/third.txt"; fail "show of the shown text differs"; }

expect_line() {
  grep -qxF -- "$1" "$work/first.txt" || fail "missing line: $1"
}
tab=$'\t'
expect_line "//_PROJ${tab}Orvalis"
expect_line "//_DATE${tab}2001/04/01 09:08:07"
expect_line "APP_TITLE${tab}売上\\tQ1"
expect_line "QRY_MODE${tab}2"
expect_line "COL01_FORMULA${tab}[a]~+~1\\r\\n\\\\x"
expect_line "SRT01_SORTTYP${tab}2"
expect_line "PAPER3_PAPERSIZE${tab}9"
expect_line "SEL01_SELKIND${tab}1"
expect_line "SEL201_LISTVALUE${tab}A\\tB"
expect_line "RNK01_VALTYP01${tab}4"
expect_line "RNK01_RANKOTHERS${tab}0"
expect_line "RNK01_RANKVALTYP${tab}0"
# A ranking with fewer slots than the windows use is raised to 1, 2 and 3.
expect_line "RNK01_DSPCNTMAX${tab}2"
expect_line "RNK01_VALCNTMAX${tab}3"
expect_line "CRS01_DSPTBL01${tab}Orders"
grep -q "COL02_\|Never" "$work/first.txt" && fail "the column list did not end at COL02"
[ "$(head -c 8 "$work/first.txt")" = "//_PROJ${tab}" ] || fail "no byte-order mark, //_PROJ first"
grep -q $'\r' "$work/first.txt" && fail "lines end with LF only"
[ "$(grep -c '' "$work/first.txt")" -eq 129 ] || fail "unexpected row count $(grep -c '' "$work/first.txt")"

# Failures: reason on standard error, nothing on standard output, exit 1.
printf 'SRT01_SRCNAME\tQty\nSRT01_SORTTYP\tup\n' > "$work/bad.azd"
for file in "$work/bad.azd" "$work/missing.azd"; do
  set +e
  "$cli" show "$file" > "$work/out.txt" 2> "$work/err.txt"
  code=$?
  set -e
  [ "$code" -eq 1 ] || fail "exit code $code for $file"
  [ -s "$work/out.txt" ] && fail "output for $file"
  [ -s "$work/err.txt" ] || fail "no reason for $file"
done
grep -q "SRT01_SORTTYP" "$work/err.txt" && fail "reason of the previous file repeated"
grep -q "missing.azd" "$work/err.txt" || fail "reason does not name the file"

set +e
"$cli" show > /dev/null 2>&1
code=$?
set -e
[ "$code" -eq 2 ] || fail "exit code $code without a file name"
echo "definition_show: ok"
