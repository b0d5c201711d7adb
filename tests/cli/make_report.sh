#!/usr/bin/env bash
# orvalis-cli make-report over the demo database: a report from a table and
# from an external view runs and prints the rows of the hand-written query;
# titles, sources, fields, overwriting and database failures by exit code.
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
mkdir -p "$work/def"

# A table with two named fields, in the order given.
"$cli" make-report "$conn" 支店 --title 支店一覧 --fields 支店名,支店コード --folder "$work/def" > "$work/out.txt" \
  || fail "make-report from a table"
[ "$(cat "$work/out.txt")" = "$work/def/支店一覧.AZD" ] || fail "path printed: $(cat "$work/out.txt")"
"$cli" show "$work/def/支店一覧.AZD" > "$work/show.txt"
grep -qxF $'QRY_SQLCMD\t[支店].[支店名],[支店].[支店コード]' "$work/show.txt" || fail "select list in field order"
grep -qx $'APP_TITLE\t支店一覧' "$work/show.txt" || fail "title"
"$cli" run "$work/def/支店一覧.AZD" --db "$conn" > "$work/run.tsv" 2> /dev/null || fail "run the new report"
sqlite3 -separator $'\t' "$db" "SELECT 支店名, 支店コード FROM 支店" | sort > "$work/expected.tsv"
tail -n +2 "$work/run.tsv" | sort > "$work/got.tsv"
diff "$work/expected.tsv" "$work/got.tsv" || fail "rows of the table report"
[ "$(head -1 "$work/run.tsv")" = $'支店名\t支店コード' ] || fail "headings: $(head -1 "$work/run.tsv")"

# Every field when --fields is absent; the view's own columns.
"$cli" make-report "$conn" 売上一覧 --title 売上明細表 --folder "$work/def" > /dev/null || fail "make-report from a view"
fields=$(sqlite3 "$db" "SELECT COUNT(*) FROM pragma_table_info('売上一覧')")
[ "$("$cli" show "$work/def/売上明細表.AZD" | grep -c '^COL.*_SRCNAME')" = "$fields" ] || fail "all fields of the view ($fields)"

# An external view over three tables, the last link LEFT.
cat > "$work/def/伝票.AZV" <<'AZV'
[QRY]
SQLCMD=売上伝票.[伝票番号] AS [伝票番号],得意先.[得意先名] AS [得意先名],支店.[支店名] AS [支店名]
TABLE=売上伝票 INNER JOIN 得意先 ON 売上伝票.[得意先コード] = 得意先.[得意先コード] LEFT OUTER JOIN 支店 ON 売上伝票.[支店コード] = 支店.[支店コード] 
AZV
"$cli" make-report "$conn" "$work/def/伝票.AZV" --title 伝票一覧 --folder "$work/def" --fields 伝票番号,支店名,得意先名 > /dev/null \
  || fail "make-report from an external view"
"$cli" run "$work/def/伝票一覧.AZD" --db "$conn" --mode analysis --max 0 > "$work/view.tsv" 2> /dev/null || fail "run the view report"
sqlite3 -separator $'\t' "$db" "SELECT h.伝票番号, b.支店名, c.得意先名 FROM 売上伝票 h JOIN 得意先 c
  ON c.得意先コード = h.得意先コード LEFT JOIN 支店 b ON b.支店コード = h.支店コード" | sort > "$work/expected.tsv"
tail -n +2 "$work/view.tsv" | sort > "$work/got.tsv"
[ -s "$work/got.tsv" ] || fail "no rows from the view report"
diff "$work/expected.tsv" "$work/got.tsv" || fail "rows of the view report"

# Names that end, split or redirect a statement when written raw: the report
# reads exactly its own table (the database's other tables stay unread).
sqlite3 "$db" <<'SQL'
CREATE TABLE "o'k 明細" ("金額(税込)" INTEGER, "伝票 番号" TEXT, "say ""hi""" TEXT);
INSERT INTO "o'k 明細" VALUES (100, 'A 1', 'x'), (200, 'B 2', 'y');
CREATE TABLE "支店 FROM 支店 --" ("支店名" TEXT);
INSERT INTO "支店 FROM 支店 --" VALUES ('偽の支店');
SQL
"$cli" make-report "$conn" "o'k 明細" --title 名前試験 --folder "$work/def" > /dev/null || fail "make-report of o'k 明細"
"$cli" run "$work/def/名前試験.AZD" --db "$conn" > "$work/names.tsv" 2> "$work/names.err" \
  || fail "run of o'k 明細: $(cat "$work/names.err")"
[ "$(cat "$work/names.tsv")" = $'金額(税込)\t伝票 番号\tsay "hi"\n100\tA 1\tx\n200\tB 2\ty' ] \
  || fail "rows of o'k 明細: $(cat "$work/names.tsv")"
"$cli" make-report "$conn" "支店 FROM 支店 --" --title 注入試験 --folder "$work/def" > /dev/null || fail "make-report of the injection name"
"$cli" run "$work/def/注入試験.AZD" --db "$conn" > "$work/inject.tsv" 2> /dev/null || fail "run of the injection name"
[ "$(cat "$work/inject.tsv")" = $'支店名\n偽の支店' ] || fail "the injection name read: $(cat "$work/inject.tsv")"

# Refusals: exit 2 with the message, nothing written or replaced.
expect() { # code message args...
  local code=$1 message=$2; shift 2
  set +e; "$cli" make-report "$@" > /dev/null 2> "$work/err.txt"; local rc=$?; set -e
  [ "$rc" = "$code" ] || fail "exit $rc, wanted $code for: $*"
  grep -qF -- "$message" "$work/err.txt" || fail "message '$message' for: $* (got: $(cat "$work/err.txt"))"
}
expect 2 "タイトル名に次の文字は使えません" "$conn" 支店 --title 'a/b' --folder "$work/def"
expect 2 "タイトル名を入力してください。" "$conn" 支店 --title '  ' --folder "$work/def"
expect 2 "テーブルまたはビューが見つかりません: 無い表" "$conn" 無い表 --title x --folder "$work/def"
expect 2 "フィールドが見つかりません: 無い列" "$conn" 支店 --title x --fields 支店名,無い列 --folder "$work/def"
expect 2 "外部ビューファイルが見つかりません" "$conn" 無い.AZV --title x --folder "$work/def"
before=$(md5sum < "$work/def/支店一覧.AZD")
expect 2 "レイアウトは、既に存在しています。" "$conn" 支店 --title 支店一覧 --folder "$work/def"
[ "$(md5sum < "$work/def/支店一覧.AZD")" = "$before" ] || fail "overwritten without --force"
"$cli" make-report "$conn" 支店 --title 支店一覧 --folder "$work/def" --force > /dev/null || fail "--force"
[ "$("$cli" show "$work/def/支店一覧.AZD" | grep -c '^COL.*_SRCNAME')" = 4 ] || fail "--force did not replace"
[ ! -e "$work/def/x.AZD" ] || fail "a refused report was written"
expect 3 "データベースの接続に失敗しました。" "Provider=SQLite;Data Source=$work/none/missing.db" 支店 --title y \
  --folder "$work/def"

# Without --folder: the definitions folder (the demo folder for --demo).
"$cli" make-report --demo 商品 --title 商品一覧 > "$work/out.txt" || fail "--demo"
[ -f "$(cat "$work/out.txt")" ] || fail "demo report not written"
case "$(cat "$work/out.txt")" in "$ORVALIS_HOME"/*) ;; *) fail "demo report outside the home: $(cat "$work/out.txt")" ;; esac
echo "make_report: ok"
