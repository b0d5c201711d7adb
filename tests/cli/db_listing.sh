#!/usr/bin/env bash
# orvalis-cli make-demo, tables and columns: the demo database, a SQLite
# file, a CSV folder and, when test.sh started them, the PostgreSQL and
# MariaDB servers, with Japanese table and field names.
set -euo pipefail
cli="$ORVALIS_BIN_DIR/orvalis-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ORVALIS_HOME="$work/home"
fail() { echo "FAIL: $*" >&2; exit 1; }
expect() { # expected actual what
  [ "$1" = "$2" ] || fail "$3: expected [$1], got [$2]"
}
tab=$'\t'

"$cli" make-demo "$ORVALIS_HOME/Demo" || fail "make-demo"
[ -f "$ORVALIS_HOME/Demo/OrvalisDemo.db" ] || fail "no demo database"
[ "$(ls "$ORVALIS_HOME/Demo"/*.azd | wc -l)" = 4 ] || fail "demo definitions"

tables=$("$cli" tables --demo)
expect "10" "$(echo "$tables" | wc -l)" "demo table count"
echo "$tables" | grep -qx "売上明細${tab}TABLE" || fail "demo tables: $tables"
echo "$tables" | grep -qx "売上一覧${tab}VIEW" || fail "demo views: $tables"
echo "$tables" | grep -qx "月別売上${tab}VIEW" || fail "demo monthly view: $tables"
expect "金額${tab}通貨${tab}8" "$("$cli" columns --demo 売上明細 | grep '^金額')" "demo money column"
expect "売上日${tab}日付${tab}6" "$("$cli" columns --demo 売上伝票 | sed -n 2p)" "demo date column"

# A SQLite file of the user's.
sqlite3 "$work/販売.db" "CREATE TABLE 顧客 (コード INTEGER, 名称 VARCHAR(30), 残高 NUMERIC(10,2), 有効 BOOLEAN);"
expect "顧客${tab}TABLE" "$("$cli" tables "Provider=SQLite;Data Source=$work/販売.db")" "sqlite tables"
expect "コード${tab}整数${tab}4
名称${tab}文字${tab}30
残高${tab}数値${tab}10
有効${tab}真偽${tab}2" "$("$cli" columns "Provider=SQLite;Data Source=$work/販売.db" 顧客)" "sqlite columns"

# A CSV folder.
mkdir "$work/csv"
printf '伝票番号,得意先名,金額\n1,山田商事,1200\n2,佐藤物産,980.5\n' > "$work/csv/売上.csv"
csv="Provider=Microsoft.Jet.OLEDB.4.0;Data Source=$work/csv;Extended Properties=\"text;Hdr=Yes;FMT=Delimited\""
expect "売上${tab}TABLE" "$("$cli" tables "$csv")" "csv tables"
expect "伝票番号${tab}整数${tab}4
得意先名${tab}文字${tab}2147483647
金額${tab}数値${tab}8" "$("$cli" columns "$csv" 売上)" "csv columns"

# Failures: a missing file, an unknown table; no password is printed.
if out=$("$cli" tables "Provider=SQLite;Data Source=$work/none.db;Password=Geheim-9" 2>&1); then
  fail "a missing database file opened"
fi
case "$out" in *Geheim-9*) fail "password shown: $out" ;; esac
"$cli" columns --demo 無い表 >/dev/null 2>&1 && fail "unknown table listed"
"$cli" tables >/dev/null 2>&1 && fail "tables without arguments"

if [ -n "${ORVALIS_TEST_PG_PORT:-}" ]; then
  pg="Provider=PostgreSQL;Data Source=$ORVALIS_TEST_PG_HOST:$ORVALIS_TEST_PG_PORT;Initial Catalog=postgres;User ID=$ORVALIS_TEST_PG_USER;Password=$ORVALIS_TEST_PG_PASSWORD"
  PGPASSWORD=$ORVALIS_TEST_PG_PASSWORD psql -q -h "$ORVALIS_TEST_PG_HOST" -p "$ORVALIS_TEST_PG_PORT" \
    -U "$ORVALIS_TEST_PG_USER" -d postgres -c 'DROP TABLE IF EXISTS 品目台帳; CREATE TABLE 品目台帳 (品番 varchar(8), 単価 money)'
  "$cli" tables "$pg" | grep -qx "品目台帳${tab}TABLE" || fail "postgres tables"
  expect "品番${tab}文字${tab}8
単価${tab}通貨${tab}8" "$("$cli" columns "$pg" 品目台帳)" "postgres columns"
  odbc="Driver={PostgreSQL Unicode};Server=$ORVALIS_TEST_PG_HOST;Port=$ORVALIS_TEST_PG_PORT;Database=postgres;Uid=$ORVALIS_TEST_PG_USER;Pwd=$ORVALIS_TEST_PG_PASSWORD;"
  "$cli" tables "$odbc" | grep -qx "品目台帳${tab}TABLE" || fail "odbc tables"
  expect "品番${tab}文字${tab}8
単価${tab}通貨${tab}8" "$("$cli" columns "$odbc" 品目台帳)" "odbc columns"
fi
if [ -n "${ORVALIS_TEST_MY_PORT:-}" ]; then
  mariadb --no-defaults -h "$ORVALIS_TEST_MY_HOST" -P "$ORVALIS_TEST_MY_PORT" -u "$ORVALIS_TEST_MY_USER" \
    -p"$ORVALIS_TEST_MY_PASSWORD" -e 'CREATE DATABASE IF NOT EXISTS 台帳 CHARACTER SET utf8mb4;
      DROP TABLE IF EXISTS 台帳.品目; CREATE TABLE 台帳.品目 (品番 varchar(8), 登録日 date)'
  my="Provider=MSDASQL.1;Driver={MySQL ODBC 3.51 Driver};Server=$ORVALIS_TEST_MY_HOST;Port=$ORVALIS_TEST_MY_PORT;Database=台帳;Uid=$ORVALIS_TEST_MY_USER;Pwd=$ORVALIS_TEST_MY_PASSWORD"
  expect "品目${tab}TABLE" "$("$cli" tables "$my")" "mariadb tables"
  expect "品番${tab}文字${tab}8
登録日${tab}日付${tab}6" "$("$cli" columns "$my" 品目)" "mariadb columns"
fi
echo "db listing: ok"
