#!/usr/bin/env bash
# Overwriting an export in every format never loses a file: killed with
# SIGKILL while it writes, stopped by a file size limit or by a full disk
# (a small tmpfs, where the test may mount one), the
# old file stays whole (or the new one is complete), its mode stays, and no
# temporary file is left; the failure is named in Japanese and the exit code
# is not 0. An export of no rows fails instead of writing headings alone.
set -euo pipefail
cli="$ORVALIS_BIN_DIR/orvalis-cli"
here="$(cd "$(dirname "$0")" && pwd)"
reader="$here/../core/print/read_xlsx.py"
work=$(mktemp -d)
disk="$work/disk"
trap 'umount "$disk" 2> /dev/null || true; rm -rf "$work"' EXIT
export ORVALIS_HOME="$work/home"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cli" make-demo "$work/demo" > /dev/null || fail "make-demo"
conn="Provider=SQLite;Data Source=$work/demo/OrvalisDemo.db"
printf '%s\n' \
  'APP_TITLE	明細' \
  'QRY_SQLCMD	売上一覧.[支店名],売上一覧.[担当者名],売上一覧.[数量],売上一覧.[金額]' \
  'QRY_TABLE	売上一覧' 'QRY_MODE	2' 'QRY_MAXRECS	0' \
  'COL01_SRCNAME	支店名' 'COL01_TBLNAME	売上一覧' 'COL01_DSPNAME	支店' 'COL01_VISIBLE	1' 'COL01_POSITION	1' 'COL01_WIDTH	1600' \
  'COL02_SRCNAME	担当者名' 'COL02_TBLNAME	売上一覧' 'COL02_DSPNAME	担当者' 'COL02_VISIBLE	1' 'COL02_POSITION	2' 'COL02_WIDTH	1600' \
  'COL03_SRCNAME	数量' 'COL03_TBLNAME	売上一覧' 'COL03_DSPNAME	数量' 'COL03_FLDTYPE	INTEGER' \
  'COL03_FORMAT	#,###' 'COL03_VISIBLE	1' 'COL03_POSITION	3' 'COL03_WIDTH	1600' \
  'COL04_SRCNAME	金額' 'COL04_TBLNAME	売上一覧' 'COL04_DSPNAME	金額' 'COL04_FLDTYPE	CURRENCY' \
  'COL04_FORMAT	#,###' 'COL04_VISIBLE	1' 'COL04_POSITION	4' 'COL04_WIDTH	1600' \
  'SEL01_SRCNAME	支店名' 'SEL01_TBLNAME	売上一覧' 'SEL01_DSPNAME	支店' 'SEL01_FLDTYPE	STRING' 'SEL01_SELKIND	3' > "$work/list.azd"

# The folder holds the target alone; it is the old file, mode 0640.
old_content="old file"
setup() { # folder name ext
  rm -rf "$work/$1"; mkdir "$work/$1"
  printf '%s' "$old_content" > "$work/$1/out.$2"
  chmod 0640 "$work/$1/out.$2"
}
check_left() { # folder ext what
  local f="$work/$1/out.$2"
  [ "$(ls -A "$work/$1")" = "out.$2" ] || fail "$3: left in the folder: $(ls -A "$work/$1" | tr '\n' ' ')"
  [ "$(stat -c %a "$f")" = "640" ] || fail "$3: mode became $(stat -c %a "$f")"
}
complete() { # file ext: a whole file of its kind
  case "$2" in
    csv | txt) [ "$(tail -c 2 "$1" | od -An -tx1 | tr -d ' ')" = "0d0a" ] && [ "$(wc -l < "$1")" -gt 1000 ] ;;
    orvd) [ "$(head -c 4 "$1")" = "ORVD" ] ;;
    xlsx) /usr/bin/python3 "$reader" "$1" > /dev/null 2>&1 ;;
    pdf) pdfinfo "$1" > /dev/null 2>&1 ;;
  esac
}

mkdir "$disk"
have_disk=0
if mount -t tmpfs -o size=128k tmpfs "$disk" 2> /dev/null; then
  have_disk=1
else
  echo "note: no tmpfs could be mounted; the full disk is shown by the file size limit alone"
fi

for ext in csv txt orvd xlsx pdf; do
  # Full disk: a file size limit far below the export's size.
  setup full "$ext"
  set +e
  (ulimit -f 20; exec "$cli" run "$work/list.azd" --db "$conn" --max 20000 --out "$work/full/out.$ext") \
    > /dev/null 2> "$work/err.txt"
  code=$?
  set -e
  [ "$code" -ne 0 ] || fail "$ext: a write past the size limit exited 0"
  grep -q "以下の原因でファイルへ保存することができませんでした。" "$work/err.txt" || fail "$ext: message: $(cat "$work/err.txt")"
  grep -q "ファイルサイズの上限" "$work/err.txt" || fail "$ext: the cause is not named: $(cat "$work/err.txt")"
  [ "$(cat "$work/full/out.$ext")" = "$old_content" ] || fail "$ext: old file lost on a full disk"
  check_left full "$ext" "$ext full disk"

  # A full disk: a 128 KiB file system holding the old file.
  if [ "$have_disk" = 1 ]; then
    rm -f "$disk"/* "$disk"/.[!.]* 2> /dev/null || true
    printf '%s' "$old_content" > "$disk/out.$ext"
    chmod 0640 "$disk/out.$ext"
    set +e
    "$cli" run "$work/list.azd" --db "$conn" --max 20000 --out "$disk/out.$ext" > /dev/null 2> "$work/err.txt"
    code=$?
    set -e
    [ "$code" -ne 0 ] || fail "$ext: a write to a full disk exited 0"
    grep -q "ディスクの空き容量が足りません。" "$work/err.txt" || fail "$ext: the full disk is not named: $(cat "$work/err.txt")"
    [ "$(cat "$disk/out.$ext")" = "$old_content" ] || fail "$ext: old file lost on a full disk"
    [ "$(ls -A "$disk")" = "out.$ext" ] || fail "$ext: left on the full disk: $(ls -A "$disk" | tr '\n' ' ')"
    [ "$(stat -c %a "$disk/out.$ext")" = "640" ] || fail "$ext: mode changed on a full disk"
  fi

  # SIGKILL while the file is written: killed as soon as the process holds
  # a file open in the target's folder. Enough rows that the kill lands
  # while rows are written, not in the instant between naming the finished
  # file and renaming it over the target.
  setup kill "$ext"
  "$cli" run "$work/list.azd" --db "$conn" --max 150000 --out "$work/kill/out.$ext" > /dev/null 2>&1 &
  pid=$!
  killed=0
  for _ in $(seq 1 6000); do
    if ls -l "/proc/$pid/fd" 2> /dev/null | grep -q "$work/kill/"; then
      kill -9 "$pid" 2> /dev/null && killed=1
      break
    fi
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.01
  done
  wait "$pid" 2> /dev/null || true
  [ "$killed" = 1 ] || echo "note: $ext export ended before it could be killed"
  if [ "$(cat "$work/kill/out.$ext")" != "$old_content" ]; then
    complete "$work/kill/out.$ext" "$ext" || fail "$ext: a killed export left a broken file"
  fi
  check_left kill "$ext" "$ext killed"

  # Overwritten in full: the mode stays, nothing else is left.
  setup ok "$ext"
  "$cli" run "$work/list.azd" --db "$conn" --max 2000 --out "$work/ok/out.$ext" > /dev/null 2>&1 || fail "$ext: export"
  complete "$work/ok/out.$ext" "$ext" || [ "$ext" = csv ] || [ "$ext" = txt ] || fail "$ext: incomplete"
  check_left ok "$ext" "$ext overwritten"
done

# No rows: no file of headings alone, a message and an exit code.
for ext in csv xlsx pdf; do
  set +e
  "$cli" run "$work/list.azd" --db "$conn" --cond 支店=存在しない支店 --out "$work/empty.$ext" > /dev/null 2> "$work/err.txt"
  code=$?
  set -e
  [ "$code" -ne 0 ] || fail "$ext: an empty export exited 0"
  grep -q "出力するデータがありません。" "$work/err.txt" || fail "$ext: empty export message: $(cat "$work/err.txt")"
  [ -e "$work/empty.$ext" ] && fail "$ext: an empty export wrote a file"
done

# No permission: a user who may read the database but not write the folder
# (root writes everywhere, so the export runs as "nobody"). The old file in
# that folder stays as it was.
as_nobody=()
if [ "$(id -u)" != 0 ]; then
  echo "note: not root; the no-permission case needs a second user and is skipped"
elif setpriv --reuid=65534 --regid=65534 --clear-groups true 2> /dev/null; then
  as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
elif runuser -u nobody -- true 2> /dev/null; then
  as_nobody=(runuser -u nobody --)
else
  echo "note: neither setpriv nor runuser can drop privileges; the no-permission case is skipped"
fi
if [ "${#as_nobody[@]}" -gt 0 ]; then
  chmod 0755 "$work"
  chmod 0644 "$work/list.azd"
  chmod -R a+rX "$work/demo"
  mkdir -m 0700 "$work/nobody-home" "$work/locked"
  chown 65534:65534 "$work/nobody-home"
  chmod 0755 "$work/locked"
  for ext in csv xlsx orvd; do
    printf '%s' "$old_content" > "$work/locked/out.$ext"
    chmod 0644 "$work/locked/out.$ext"
    for target in "$work/locked/out.$ext" "$work/locked/new.$ext"; do
      set +e
      env ORVALIS_HOME="$work/nobody-home" "${as_nobody[@]}" "$cli" run "$work/list.azd" --db "$conn" \
        --max 200 --out "$target" > /dev/null 2> "$work/err.txt"
      code=$?
      set -e
      [ "$code" -ne 0 ] || fail "$ext: a write to a folder without permission exited 0"
      grep -q "ファイルまたはフォルダーへ書き込む権限がありません。" "$work/err.txt" ||
        fail "$ext: no permission is not named: $(cat "$work/err.txt")"
    done
    [ "$(cat "$work/locked/out.$ext")" = "$old_content" ] || fail "$ext: old file changed without permission"
    [ -e "$work/locked/new.$ext" ] && fail "$ext: a file appeared without permission"
    [ -z "$(ls -A "$work/locked" | grep -v '^out\.')" ] ||
      fail "$ext: left in the locked folder: $(ls -A "$work/locked" | tr '\n' ' ')"
  done
fi
echo "ok"
