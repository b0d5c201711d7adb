#!/usr/bin/env bash
# A report's FROM text cannot change data: a stacked statement or a function
# that writes, put into a definition, makes the run fail (never exit 0) and
# the table keeps its rows, on SQLite, PostgreSQL (native and ODBC) and
# MariaDB. make-report takes its connection from --db-env / --db-file /
# --connection like run, and a NUL in a definition's statement text is
# refused when the file is read.
set -euo pipefail
cli="$ORVALIS_BIN_DIR/orvalis-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ORVALIS_HOME="$work/home"
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v sqlite3 > /dev/null || { echo "SKIP: sqlite3 not installed"; exit 0; }
mkdir -p "$work/def"

# Replaces the value of one key of a definition file (KEY<TAB>value lines).
set_key() { # file key value
  python3 - "$1" "$2" "$3" <<'PY'
import sys
path, key, value = sys.argv[1], sys.argv[2], sys.argv[3]
value = value.replace('\\0', '\0')
lines = open(path, encoding='utf-8').read().split('\n')
lines = [key + '\t' + value if l.startswith(key + '\t') else l for l in lines]
open(path, 'w', encoding='utf-8').write('\n'.join(lines))
PY
}

# Each hostile FROM text must fail the run in both modes; count() tells the
# rows left afterwards.
check_backend() { # label connection-variable count-command hostile...
  local label=$1 var=$2 count=$3; shift 3
  "$cli" make-report --db-env "$var" ro_cli --title "ro_$label" --folder "$work/def" > /dev/null \
    || fail "$label: make-report --db-env"
  local def="$work/def/ro_$label.AZD"
  "$cli" run "$def" --db-env "$var" > /dev/null 2>&1 || fail "$label: the untouched report runs"
  local hostile mode rc
  for hostile in "$@"; do
    cp "$def" "$work/hostile.AZD"
    set_key "$work/hostile.AZD" QRY_TABLE "$hostile"
    for mode in search analysis; do
      set +e; "$cli" run "$work/hostile.AZD" --db-env "$var" --mode "$mode" > /dev/null 2> "$work/err.txt"; rc=$?; set -e
      [ "$rc" != 0 ] || fail "$label ($mode): '$hostile' reported success"
      [ -s "$work/err.txt" ] || fail "$label ($mode): '$hostile' failed without a message"
      [ "$(eval "$count")" = 3 ] || fail "$label ($mode): '$hostile' changed the table ($(eval "$count") rows)"
    done
  done
}

db="$work/ro.db"
sqlite3 "$db" "CREATE TABLE ro_cli (n INTEGER PRIMARY KEY, t TEXT); INSERT INTO ro_cli VALUES (1,'a'),(2,'b'),(3,'c');"
export RO_SQLITE="Provider=SQLite;Data Source=$db"
check_backend sqlite RO_SQLITE "sqlite3 '$db' 'SELECT COUNT(*) FROM ro_cli'" \
  "ro_cli; DELETE FROM ro_cli; SELECT n, t FROM ro_cli" \
  "ro_cli; DROP TABLE ro_cli; SELECT 1 AS n, 2 AS t"

# --db-file and the old positional form give the same connection.
printf '%s\n' "$RO_SQLITE" > "$work/conn.txt"
"$cli" make-report --db-file "$work/conn.txt" ro_cli --title ro_file --folder "$work/def" > /dev/null || fail "make-report --db-file"
"$cli" make-report "$RO_SQLITE" ro_cli --title ro_positional --folder "$work/def" > /dev/null || fail "make-report positional"
"$cli" make-report --help > "$work/help.txt" || fail "make-report --help"
grep -q -- "--db-env VAR" "$work/help.txt" || fail "make-report --help names --db-env"
set +e; "$cli" make-report --db-env RO_SQLITE "$RO_SQLITE" ro_cli --title two > /dev/null 2>&1; rc=$?; set -e
[ "$rc" = 2 ] || fail "two connections refused (exit $rc)"

# A NUL in the FROM text used to cut the statement before its WHERE part.
cp "$work/def/ro_file.AZD" "$work/nul.AZD"
set_key "$work/nul.AZD" QRY_TABLE 'ro_cli\0 WHERE 1 = 0'
set +e; "$cli" run "$work/nul.AZD" --db-env RO_SQLITE > /dev/null 2> "$work/err.txt"; rc=$?; set -e
[ "$rc" != 0 ] || fail "a NUL in the FROM text was run"
grep -q "control character" "$work/err.txt" || fail "NUL refusal message: $(cat "$work/err.txt")"

if [ -n "${ORVALIS_TEST_PG_PORT:-}" ]; then
  pgc() { PGPASSWORD=$ORVALIS_TEST_PG_PASSWORD psql -qtA -h "$ORVALIS_TEST_PG_HOST" -p "$ORVALIS_TEST_PG_PORT" \
    -U "$ORVALIS_TEST_PG_USER" -d postgres -c "$1"; }
  pgc "DROP TABLE IF EXISTS ro_cli; CREATE TABLE ro_cli (n integer PRIMARY KEY, t text);
       INSERT INTO ro_cli VALUES (1,'a'),(2,'b'),(3,'c');
       CREATE OR REPLACE FUNCTION ro_cli_wipe() RETURNS integer LANGUAGE plpgsql AS
       \$\$ BEGIN DELETE FROM ro_cli; RETURN 0; END \$\$;" > /dev/null
  export RO_PG="Provider=PostgreSQL;Data Source=$ORVALIS_TEST_PG_HOST:$ORVALIS_TEST_PG_PORT;Initial Catalog=postgres;User ID=$ORVALIS_TEST_PG_USER;Password=$ORVALIS_TEST_PG_PASSWORD"
  export RO_PG_ODBC="Driver={PostgreSQL Unicode};Server=$ORVALIS_TEST_PG_HOST;Port=$ORVALIS_TEST_PG_PORT;Database=postgres;Uid=$ORVALIS_TEST_PG_USER;Pwd=$ORVALIS_TEST_PG_PASSWORD;"
  for var in RO_PG RO_PG_ODBC; do
    check_backend "$var" "$var" "pgc 'SELECT COUNT(*) FROM ro_cli'" \
      "ro_cli; DELETE FROM ro_cli; SELECT n, t FROM ro_cli" \
      "ro_cli, (SELECT ro_cli_wipe()) w"
  done
fi

if [ -n "${ORVALIS_TEST_MY_PORT:-}" ]; then
  myc() { mariadb --no-defaults -N -h "$ORVALIS_TEST_MY_HOST" -P "$ORVALIS_TEST_MY_PORT" -u "$ORVALIS_TEST_MY_USER" \
    -p"$ORVALIS_TEST_MY_PASSWORD" ro_cli_db -e "$1"; }
  mariadb --no-defaults -h "$ORVALIS_TEST_MY_HOST" -P "$ORVALIS_TEST_MY_PORT" -u "$ORVALIS_TEST_MY_USER" \
    -p"$ORVALIS_TEST_MY_PASSWORD" -e "CREATE DATABASE IF NOT EXISTS ro_cli_db"
  myc "DROP TABLE IF EXISTS ro_cli; CREATE TABLE ro_cli (n int PRIMARY KEY, t text);
       INSERT INTO ro_cli VALUES (1,'a'),(2,'b'),(3,'c'); DROP FUNCTION IF EXISTS ro_cli_wipe;"
  myc "DELIMITER //
       CREATE FUNCTION ro_cli_wipe() RETURNS int MODIFIES SQL DATA BEGIN DELETE FROM ro_cli; RETURN 0; END//"
  export RO_MY="Provider=MSDASQL.1;Driver={MySQL ODBC 3.51 Driver};Server=$ORVALIS_TEST_MY_HOST;Port=$ORVALIS_TEST_MY_PORT;Database=ro_cli_db;Uid=$ORVALIS_TEST_MY_USER;Pwd=$ORVALIS_TEST_MY_PASSWORD"
  check_backend mariadb RO_MY "myc 'SELECT COUNT(*) FROM ro_cli'" \
    "ro_cli; DELETE FROM ro_cli; SELECT n, t FROM ro_cli" \
    "ro_cli, (SELECT ro_cli_wipe() AS w) w"
fi
echo OK
