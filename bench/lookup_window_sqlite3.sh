#!/usr/bin/env bash
# The bare sqlite3 shell on the table bench_lookup_window builds (1,000,000
# rows, the code as primary key): the one-match "含む" search's page
# statement and its LIKE scan alone, best of 5 (the shell's .timer). Run
# in the same session as bench_lookup_window to set the two side by side.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db="$work/big.db"
sqlite3 "$db" <<'SQL'
CREATE TABLE 顧客 (コード VARCHAR(10) PRIMARY KEY, 名前 VARCHAR(40), 金額 INTEGER);
INSERT INTO 顧客 WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000000)
  SELECT printf('K%07d', x), '顧客' || ((x * 7919) % 1000000), x % 1000 FROM c;
SQL
best() { # label statement: the statement's own time by .timer, best of 5
  local label=$1 sql=$2 best=999999 t
  for _ in 1 2 3 4 5; do
    t=$(printf '.timer on\n%s\n' "$sql" | sqlite3 "$db" | awk '/^Run Time/ { printf "%d", $4 * 1000 }')
    [ "$t" -lt "$best" ] && best=$t
  done
  printf '%-40s %6d ms\n' "$label" "$best"
}
best "sqlite3: page 1, ORDER BY コード" \
  "SELECT コード, 名前, 金額 FROM 顧客 WHERE 名前 LIKE '%顧客123456%' ORDER BY コード LIMIT 15;"
best "sqlite3: LIKE scan, count" "SELECT count(*) FROM 顧客 WHERE 名前 LIKE '%顧客123456%';"
best "sqlite3: empty statement" "SELECT 1;"
