#!/usr/bin/env bash
# orvalis-cli cross and rank over the demo report with its saved cross table
# and ranking: every cell, row, column and grand total equal to GROUP BY in
# sqlite3; the ranking's top rows, "その他" and "【総計】" likewise; unknown
# names, charts and output files.
set -euo pipefail
cli="$ORVALIS_BIN_DIR/orvalis-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ORVALIS_HOME="$work/home"
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v sqlite3 > /dev/null || { echo "SKIP: sqlite3 not installed"; exit 0; }

"$cli" make-demo "$work/demo" > /dev/null || fail "make-demo"
db="$work/demo/OrvalisDemo.db"
conn="Provider=SQLite;Data Source=$db"
def=$(find "$work/demo" -name '支店・得意先別売上集計.azd' | head -1)
[ -n "$def" ] || fail "demo definition not found"
tab=$'\t'
where="売上日 BETWEEN '2024-01-01' AND '2024-06-30'"
run=(--db "$conn" --cond 売上日=2024/1/1..2024/6/30 --max 0)

# --- cross: 支店名 x 売上年月, SUM(金額) ---------------------------------------
"$cli" cross "$def" "${run[@]}" --name 支店別月別売上 > "$work/cross.tsv" 2> "$work/err.txt" \
  || { cat "$work/err.txt"; fail "cross"; }
months=$(sqlite3 "$db" "SELECT DISTINCT 売上年月 FROM 売上一覧 WHERE $where ORDER BY 売上年月" | paste -sd "$tab")
[ "$(head -1 "$work/cross.tsv")" = "支店名${tab}${months}${tab}計" ] || fail "cross header: $(head -1 "$work/cross.tsv")"
# Every cell as (branch, month, sum), the "計" column as (branch, 計, sum),
# the "計" row as (計, month, sum) and the grand total as (計, 計, sum).
awk -F'\t' 'NR == 1 { for (i = 2; i <= NF; i++) h[i] = $i; next }
            { for (i = 2; i <= NF; i++) if ($i != "") { v = $i; gsub(",", "", v); print $1 "\t" h[i] "\t" v } }' \
  "$work/cross.tsv" | LC_ALL=C sort > "$work/cross-cells.tsv"
sqlite3 -separator "$tab" "$db" "
  SELECT 支店名, 売上年月, SUM(金額) FROM 売上一覧 WHERE $where GROUP BY 支店名, 売上年月
  UNION ALL SELECT 支店名, '計', SUM(金額) FROM 売上一覧 WHERE $where GROUP BY 支店名
  UNION ALL SELECT '計', 売上年月, SUM(金額) FROM 売上一覧 WHERE $where GROUP BY 売上年月
  UNION ALL SELECT '計', '計', SUM(金額) FROM 売上一覧 WHERE $where" | LC_ALL=C sort > "$work/cross-expect.tsv"
cmp -s "$work/cross-expect.tsv" "$work/cross-cells.tsv" \
  || { diff "$work/cross-expect.tsv" "$work/cross-cells.tsv" | head; fail "cross cells differ from GROUP BY"; }

# --- rank: 得意先名 by SUM(金額), top 10 + その他 ----------------------------------
"$cli" rank "$def" "${run[@]}" --name 得意先売上ベスト10 --chart "$work/chart.png" > "$work/rank.tsv" \
  2> "$work/err.txt" || { cat "$work/err.txt"; fail "rank"; }
[ "$(head -1 "$work/rank.tsv")" = "No${tab}得意先名${tab}支店名${tab}金額の合計${tab}数量の合計${tab}構成比％" ] \
  || fail "rank header: $(head -1 "$work/rank.tsv")"
groups=$(sqlite3 "$db" "SELECT COUNT(DISTINCT 得意先名) FROM 売上一覧 WHERE $where")
[ "$groups" -gt 10 ] || fail "the demo range has only $groups customers"
awk -F'\t' 'NR > 1 && $1 ~ /^[0-9]+$/ && $1 <= 10 { a = $4; q = $5; gsub(",", "", a); print $1 "\t" $2 "\t" a "\t" q }' \
  "$work/rank.tsv" > "$work/top.tsv"
sqlite3 -separator "$tab" "$db" "SELECT ROW_NUMBER() OVER (ORDER BY SUM(金額) DESC), 得意先名, SUM(金額), SUM(数量)
  FROM 売上一覧 WHERE $where GROUP BY 得意先名 ORDER BY SUM(金額) DESC LIMIT 10" > "$work/top-expect.tsv"
cmp -s "$work/top-expect.tsv" "$work/top.tsv" || { diff "$work/top-expect.tsv" "$work/top.tsv"; fail "top 10 differ"; }
others=$(awk -F'\t' '$2 == "その他" { a = $4; gsub(",", "", a); print $1 "\t" a "\t" $5 }' "$work/rank.tsv")
expect=$(sqlite3 -separator "$tab" "$db" "SELECT 11, SUM(s), SUM(q) FROM (SELECT SUM(金額) s, SUM(数量) q
  FROM 売上一覧 WHERE $where GROUP BY 得意先名 ORDER BY SUM(金額) DESC LIMIT -1 OFFSET 10)")
[ "$others" = "$expect" ] || fail "その他 $others, GROUP BY gives $expect"
total=$(awk -F'\t' '$2 == "【総計】" { a = $4; gsub(",", "", a); print a "\t" $5 }' "$work/rank.tsv")
[ "$total" = "$(sqlite3 -separator "$tab" "$db" "SELECT SUM(金額), SUM(数量) FROM 売上一覧 WHERE $where")" ] \
  || fail "【総計】 $total"
[ "$(grep -c . "$work/rank.tsv")" -eq 13 ] || fail "rank rows: $(grep -c . "$work/rank.tsv"), want header + 10 + その他 + 総計"
# Shares add up to at most 100 and are truncated to one decimal.
awk -F'\t' 'NR > 1 && $6 != "" { s += $6; if ($6 !~ /^[0-9]+(\.[0-9])?$/) bad = 1 }
            END { exit !(s <= 100 && s > 99 && !bad) }' "$work/rank.tsv" || fail "shares"
[ "$(head -c 8 "$work/chart.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "chart is no PNG"

# --- unknown names, bad arguments, output files --------------------------------
code=0
"$cli" rank "$def" "${run[@]}" --name ない > /dev/null 2> "$work/err.txt" || code=$?
[ "$code" -eq 2 ] || fail "unknown name exit $code"
grep -qF '"得意先売上ベスト10"' "$work/err.txt" || fail "saved names not listed: $(cat "$work/err.txt")"
code=0
"$cli" cross "$def" "${run[@]}" > /dev/null 2>&1 || code=$?
[ "$code" -eq 2 ] || fail "missing --name exit $code"
code=0
"$cli" cross "$def" "${run[@]}" --name 支店別月別売上 --chart "$work/c.png" > /dev/null 2>&1 || code=$?
[ "$code" -eq 2 ] || fail "--chart on cross exit $code"

"$cli" rank "$def" "${run[@]}" --name 得意先売上ベスト10 --chart "$work/chart.svg" --out "$work/rank.csv" \
  2> "$work/err.txt" || { cat "$work/err.txt"; fail "rank csv"; }
grep -q '<svg' "$work/chart.svg" || fail "chart is no SVG"
grep -qF '"【総計】"' "$work/rank.csv" || fail "csv lacks the grand total"
for out in rank.xlsx rank.pdf; do
  "$cli" rank "$def" "${run[@]}" --name 得意先売上ベスト10 --out "$work/$out" 2> "$work/err.txt" \
    || { cat "$work/err.txt"; fail "rank --out $out"; }
  [ -s "$work/$out" ] || fail "$out empty"
done
"$cli" cross "$def" "${run[@]}" --name 支店別月別売上 --out "$work/cross.xlsx" 2> "$work/err.txt" \
  || { cat "$work/err.txt"; fail "cross --out xlsx"; }
# A file that cannot be written fails as every export fails: exit 1, the
# reason, and nothing left behind.
for out in rank.csv rank.xlsx; do
  code=0
  "$cli" rank "$def" "${run[@]}" --name 得意先売上ベスト10 --out "$work/missing/$out" 2> "$work/err.txt" || code=$?
  [ "$code" -eq 1 ] || fail "unwritable $out: exit $code"
  grep -q 'ファイルへ保存することができませんでした' "$work/err.txt" || fail "unwritable $out: $(cat "$work/err.txt")"
  [ ! -e "$work/missing" ] || fail "unwritable $out left a folder"
done
if command -v unzip > /dev/null; then
  # The listing first: grep -q would end the pipe early (pipefail).
  listing=$(unzip -l "$work/rank.xlsx")
  grep -q 'xl/media/' <<< "$listing" || fail "rank workbook without the chart picture"
fi
# --- --in-database: the same cross table from GROUP BY; refusals exit 2 -----------
"$cli" cross "$def" "${run[@]}" --name 支店別月別売上 --in-database > "$work/cross-db.tsv" 2> "$work/err.txt" \
  || { cat "$work/err.txt"; fail "cross --in-database"; }
cmp -s "$work/cross.tsv" "$work/cross-db.tsv" || { diff "$work/cross.tsv" "$work/cross-db.tsv" | head; fail "in-database differs"; }
code=0
"$cli" rank "$def" "${run[@]}" --name 得意先売上ベスト10 --in-database > "$work/out.tsv" 2> "$work/err.txt" || code=$?
[ "$code" -eq 2 ] || fail "ranking with a display-with column pushed down: exit $code"
grep -q 'in-database' "$work/err.txt" || fail "no reason given: $(cat "$work/err.txt")"
[ ! -s "$work/out.tsv" ] || fail "a refused push-down printed a table"

# --- a read limit: totals captioned as up to the limit; --in-database says it sums every row
"$cli" cross "$def" --db "$conn" --cond 売上日=2024/1/1..2024/6/30 --max 5 --name 支店別月別売上 \
  > "$work/capped.tsv" 2> "$work/err.txt" || { cat "$work/err.txt"; fail "capped cross"; }
[ "$(tail -1 "$work/capped.tsv" | cut -f1)" = "上限までの計" ] || fail "capped cross total row: $(tail -1 "$work/capped.tsv")"
head -1 "$work/capped.tsv" | grep -q "${tab}上限までの計\$" || fail "capped cross total column: $(head -1 "$work/capped.tsv")"
"$cli" rank "$def" --db "$conn" --cond 売上日=2024/1/1..2024/6/30 --max 5 --name 得意先売上ベスト10 \
  --out "$work/capped.csv" 2> "$work/err.txt" || { cat "$work/err.txt"; fail "capped rank"; }
grep -qF '"【上限までの総計】"' "$work/capped.csv" || fail "capped rank csv: $(tail -1 "$work/capped.csv")"
! grep -qF '"【総計】"' "$work/capped.csv" || fail "capped rank passes for the grand total"
"$cli" cross "$def" --db "$conn" --cond 売上日=2024/1/1..2024/6/30 --max 5 --name 支店別月別売上 --in-database \
  > "$work/cross-db5.tsv" 2> "$work/err.txt" || { cat "$work/err.txt"; fail "cross --in-database --max"; }
grep -qF '読み込み件数の上限（5件）は適用していません' "$work/err.txt" || fail "--in-database --max not said: $(cat "$work/err.txt")"
cmp -s "$work/cross.tsv" "$work/cross-db5.tsv" || fail "--in-database --max is not the table of every row"

# --- settings the report cannot use are refused by name, exit 1, no table -----------
stale() { # KEY-PATTERN VALUE: a copy of the definition with the key's value replaced
  sed -E "s/^(${1}\t).*/\1${2}/" "$def" > "$work/stale.azd"
  grep -qE "^${1}${tab}${2}\$" "$work/stale.azd" || fail "no key $1 to replace"
}
refused() { # COMMAND NAME MESSAGE
  code=0
  "$cli" "$1" "$work/stale.azd" "${run[@]}" --name "$2" > "$work/out.tsv" 2> "$work/err.txt" || code=$?
  [ "$code" -eq 1 ] || fail "$1 with $3: exit $code"
  grep -qF "$3" "$work/err.txt" || fail "$1: '$3' not said: $(cat "$work/err.txt")"
  [ ! -s "$work/out.tsv" ] || fail "$1 printed a table for an unusable setting"
}
stale 'RNK[0-9]+_RANKFLDNAM' 旧金額
refused rank 得意先売上ベスト10 '並び替えの項目「旧金額」がレポートにありません。'
stale 'RNK[0-9]+_RANKCNT' abc
refused rank 得意先売上ベスト10 'ランキングの設定 RANKCNT の値「abc」は整数ではありません。'
stale 'CRS[0-9]+_VALNAM' 支店名
refused cross 支店別月別売上 'は数値の項目ではないため合計できません。'
stale 'CRS[0-9]+_GRPNAM01' 旧売上年月
refused cross 支店別月別売上 '横軸の集計する項目「旧売上年月」がレポートにありません。'
echo OK
