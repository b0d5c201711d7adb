#!/usr/bin/env bash
# orvalis-cli takes a connection string from an environment variable, a
# file, standard input or a saved connection's name, so that a password
# does not stand in the process arguments; --help says so.
set -euo pipefail
cli="$ORVALIS_BIN_DIR/orvalis-cli"
fixtures="$(cd "$(dirname "$0")" && pwd)/fixtures"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ORVALIS_HOME="$work/home"
mkdir -p "$ORVALIS_HOME"
unset DBUS_SESSION_BUS_ADDRESS # no keyring here
fail() { echo "FAIL: $*" >&2; exit 1; }
tab=$'\t'

sqlite3 "$work/named.db" "CREATE TABLE 品目 (品番 TEXT);"
string="Provider=SQLite;Data Source=$work/named.db;Password=Geheim-7"
expected="品目${tab}TABLE"

# Each source gives the same tables; the password never reaches the arguments.
ORVALIS_TEST_DB="$string" "$cli" tables --db-env ORVALIS_TEST_DB > "$work/env.out" || fail "--db-env"
[ "$(cat "$work/env.out")" = "$expected" ] || fail "--db-env lists: $(cat "$work/env.out")"
printf '%s\n' "$string" > "$work/conn.txt"
[ "$("$cli" tables --db-file "$work/conn.txt")" = "$expected" ] || fail "--db-file"
[ "$(printf '%s\n' "$string" | "$cli" columns --db-file - 品目 | cut -f1)" = "品番" ] || fail "--db-file -"

# While it runs, the process's arguments hold no password (stdin keeps the
# process waiting for its string).
fifo="$work/fifo"
mkfifo "$fifo"
"$cli" tables --db-file "$fifo" > "$work/fifo.out" &
pid=$!
for _ in $(seq 50); do [ -r "/proc/$pid/cmdline" ] && break; sleep 0.1; done
args=$(tr '\0' ' ' < "/proc/$pid/cmdline" || true)
printf '%s\n' "$string" > "$fifo"
wait "$pid" || fail "--db-file from a pipe"
case "$args" in *Geheim-7*) fail "password in the arguments: $args" ;; esac
[ "$(cat "$work/fifo.out")" = "$expected" ] || fail "fifo lists: $(cat "$work/fifo.out")"

# A saved connection by name (case does not matter), from the application home.
cp "$fixtures/CnnStg-named.ini" "$ORVALIS_HOME/CnnStg.ini"
(cd "$work" && [ "$("$cli" tables --connection 名前付き)" = "$expected" ]) || fail "--connection"
if out=$("$cli" tables --connection 無い 2>&1); then fail "unknown name listed"; fi
case "$out" in *無い*) ;; *) fail "unknown name not said: $out" ;; esac
# A saved password in a keyring that cannot be read is said, not tried empty.
if out=$("$cli" tables --connection 鍵付き 2>&1); then fail "keyring entry without keyring"; fi
case "$out" in *keyring*) ;; *) fail "keyring not named: $out" ;; esac

# Errors: a missing variable or file, two sources at once.
if "$cli" tables --db-env ORVALIS_NOT_SET >/dev/null 2>&1; then fail "unset variable"; fi
if "$cli" tables --db-file "$work/none.txt" >/dev/null 2>&1; then fail "missing file"; fi
if "$cli" tables --demo --db-env X >/dev/null 2>&1; then fail "two sources"; fi

# run takes the same options.
"$cli" make-demo "$ORVALIS_HOME/Demo" >/dev/null
def="$ORVALIS_HOME/Demo/$(ls "$ORVALIS_HOME/Demo" | grep -i '\.azd$' | head -1)"
demo="Provider=SQLite;Data Source=$ORVALIS_HOME/Demo/OrvalisDemo.db"
a=$(DEMO_DB="$demo" "$cli" run "$def" --db-env DEMO_DB --max 3)
b=$("$cli" run "$def" --demo --max 3)
[ -n "$a" ] && [ "$a" = "$b" ] || fail "run --db-env: [$a] vs [$b]"

# --help recommends these over --db.
help=$("$cli" --help)
for word in --db-env --db-file --connection "/proc"; do
  case "$help" in *"$word"*) ;; *) fail "--help lacks $word" ;; esac
done
echo "ok"
