#!/usr/bin/env bash
# The demo database is built once, atomically: five first runs started
# together all succeed and leave one complete database and no temporary
# file; a damaged (empty) database left by an older version is rebuilt, and
# so is a complete one made by an older program (with its definitions);
# the application home is owner-only.
set -euo pipefail
cli="$ORVALIS_BIN_DIR/orvalis-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ORVALIS_HOME="$work/home"
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v sqlite3 > /dev/null || { echo "SKIP: sqlite3 not installed"; exit 0; }

printf '%s\n' \
  'APP_TITLE	支店' \
  'QRY_SQLCMD	支店.[支店名]' 'QRY_TABLE	支店' 'QRY_MODE	2' 'QRY_MAXRECS	0' \
  'COL01_SRCNAME	支店名' 'COL01_TBLNAME	支店' 'COL01_DSPNAME	支店' 'COL01_VISIBLE	1' 'COL01_POSITION	1' > "$work/branch.azd"

pids=()
for i in 1 2 3 4 5; do
  "$cli" run "$work/branch.azd" --demo > "$work/out$i.txt" 2> "$work/err$i.txt" &
  pids+=($!)
done
for i in 0 1 2 3 4; do
  wait "${pids[$i]}" || fail "concurrent first run $((i + 1)) failed: $(cat "$work/err$((i + 1)).txt")"
done
demo="$ORVALIS_HOME/Demo"
db="$demo/OrvalisDemo.db"
branches=$(sqlite3 "$db" "SELECT COUNT(*) FROM 支店")
[ "$branches" -gt 0 ] || fail "demo database without branches"
for i in 1 2 3 4 5; do
  [ "$(wc -l < "$work/out$i.txt")" -eq $((branches + 1)) ] || fail "run $i printed $(wc -l < "$work/out$i.txt") lines"
done
ls -A "$demo" | grep -E '\.tmp' && fail "temporary files left: $(ls -A "$demo")"
[ "$(stat -c %a "$ORVALIS_HOME")" = "700" ] || fail "home mode $(stat -c %a "$ORVALIS_HOME")"
[ "$(stat -c %a "$demo")" = "700" ] || fail "demo folder mode $(stat -c %a "$demo")"

# An empty database (left by a killed build of an older version) is rebuilt.
: > "$db"
"$cli" run "$work/branch.azd" --demo > "$work/again.txt" 2> "$work/err.txt" || fail "run over an empty demo database: $(cat "$work/err.txt")"
[ "$(wc -l < "$work/again.txt")" -eq $((branches + 1)) ] || fail "rebuilt demo database gives other rows"

# A complete database of an older program: no monthly view, an older
# version marker and an old definition. Rebuilt with its definitions.
current=$(sqlite3 "$db" "PRAGMA user_version")
[ "$current" -gt 1 ] || fail "version marker $current"
sqlite3 "$db" "DROP VIEW 月別売上; PRAGMA user_version = $((current - 1))"
rm "$demo/月別売上集計.azd"
"$cli" run "$work/branch.azd" --demo > /dev/null 2> "$work/err.txt" || fail "run over an older demo database: $(cat "$work/err.txt")"
[ "$(sqlite3 "$db" "SELECT COUNT(*) FROM sqlite_master WHERE name = '月別売上'")" = 1 ] || fail "older demo database not rebuilt"
[ "$(sqlite3 "$db" "PRAGMA user_version")" = "$current" ] || fail "rebuilt database without its marker"
[ -f "$demo/月別売上集計.azd" ] || fail "definitions not written with the rebuilt database"
# A current one is used as it is.
before=$(stat -c %Y.%i "$db")
"$cli" run "$work/branch.azd" --demo > /dev/null 2>&1 || fail "run over the current demo database"
[ "$(stat -c %Y.%i "$db")" = "$before" ] || fail "a current demo database was rebuilt"
echo "ok"
