#!/usr/bin/env bash
# The whole road of a report, each figure beside its peer's in one run:
# - `orvalis-cli run --mode analysis` of a 1,000,000-row, 10-column SQLite
#   sales report (Japanese texts, dates, money, nulls; two-key sort, two
#   subtotal levels) to standard output beside `sqlite3 -csv` printing the
#   same rows: whole-process wall time and peak memory (/usr/bin/time -v);
# - the same report with a formula column;
# - search mode, first and last page of a 10,000,000-row table with an index
#   on the sort keys (bench_report_run, in process);
# - a 100,000 x 10 workbook (bench_export_xlsx) beside a bare C program
#   writing the same cells with libxlsxwriter in constant memory
#   (bench_xlsx_peer), and the peak memory of the 1,000,000-row report
#   written as a workbook beside the same report printed as text.
# Tables are generated deterministically once into build/bench-data and
# reused. Needs a build with -DORVALIS_BUILD_BENCH=ON, sqlite3 and GNU time.
#   bench/road_speed.sh [--skip-10m]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bin=${ORVALIS_BENCH_BIN:-$root/build/bin} # the programs measured (a copy, while the build moves on)
data=$root/build/bench-data
mkdir -p "$data"
skip10m=0
[[ ${1:-} == --skip-10m ]] && skip10m=1

# The generator of the bench tables: ROWS rows, same values every time.
make_table() { # FILE ROWS
    local file=$1 rows=$2
    [[ -s $file ]] && return 0
    echo "generating $rows rows into $file ..." >&2
    rm -f "$file.part"
    sqlite3 "$file.part" <<SQL
PRAGMA journal_mode = OFF;
PRAGMA synchronous = OFF;
CREATE TABLE big (id INTEGER, branch TEXT, category TEXT, customer TEXT, day DATE, amount CURRENCY,
                  qty INTEGER, price INTEGER, note TEXT, rate DOUBLE);
WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < $rows)
INSERT INTO big SELECT x, '支店' || char(0x6771 + x % 12), '分類' || char(0x5546 + (x / 7) % 40),
    '株式会社' || char(0x5C71 + x % 300) || char(0x7530 + x % 17) || '商事',
    date('2020-01-01', '+' || (x % 1800) || ' days'),
    CASE WHEN x % 10 = 0 THEN NULL ELSE (x % 100000) * 15 END, x % 100, (x * 7) % 10000,
    CASE WHEN x % 3 = 0 THEN NULL ELSE '備考その' || (x % 1000) END, (x % 1000) / 1000.0 FROM n;
CREATE INDEX big_sort ON big (branch, category);
SQL
    mv "$file.part" "$file"
}

# The report definition over the table; FORMULA (stored form) adds a column.
write_definition() { # FILE FORMULA
    local file=$1 formula=$2
    {
        printf '//_PROJ\tOrvalis\nAPP_TITLE\t百万行売上\n'
        printf 'QRY_SQLCMD\tbig.[id],big.[branch],big.[category],big.[customer],big.[day],big.[amount],big.[qty],big.[price],big.[note],big.[rate]\n'
        printf 'QRY_TABLE\tbig\nQRY_MODE\t2\nQRY_RECSPERPAGE\t20\nQRY_MAXRECS\t0\n'
        local n=0 col name type fmt total
        while IFS='|' read -r col name type fmt total; do
            n=$((n + 1))
            printf -v k 'COL%02d' "$n"
            printf '%s_SRCNAME\t%s\n%s_TBLNAME\tbig\n%s_DSPNAME\t%s\n%s_FLDTYPE\t%s\n' "$k" "$col" "$k" "$k" "$name" "$k" "$type"
            [[ -n $fmt ]] && printf '%s_FORMAT\t%s\n' "$k" "${fmt//\\/\\\\}" # "\" is written "\\"
            [[ -n $total ]] && printf '%s_TOTALFLG\t%s\n' "$k" "$total"
            printf '%s_VISIBLE\t1\n%s_POSITION\t%s\n' "$k" "$k" "$n"
        done <<'COLS'
id|番号|INTEGER||
branch|支店|STRING||
category|分類|STRING||
customer|得意先|STRING||
day|売上日|DATE|yyyy/mm/dd|
amount|金額|CURRENCY|\#,##0|1
qty|数量|INTEGER|#,##0|1
price|単価|INTEGER|#,###|4
note|備考|STRING||
rate|率|DOUBLE|0.0%|5
COLS
        if [[ -n $formula ]]; then
            printf 'COL11_SRCNAME\t税込\nCOL11_DSPNAME\t税込\nCOL11_FLDTYPE\tNUMBER\nCOL11_FORMAT\t#,##0\nCOL11_FORMULA\t%s\n' "$formula"
            printf 'COL11_VISIBLE\t1\nCOL11_POSITION\t11\n'
        fi
        printf 'SRT01_SRCNAME\tbranch\nSRT01_TBLNAME\tbig\nSRT01_SORTTYP\t1\nSRT01_GROUPING\t1\nSRT01_TOTAL\t1\n'
        printf 'SRT02_SRCNAME\tcategory\nSRT02_TBLNAME\tbig\nSRT02_SORTTYP\t1\nSRT02_GROUPING\t1\nSRT02_TOTAL\t1\n'
    } > "$file"
}

# Runs a command under GNU time: "wall_s peak_mb cpu_s" on standard output
# (CPU: user + system of every thread; on a shared machine the wall time
# also holds the waits for a core).
measure() {
    local log
    log=$(mktemp)
    /usr/bin/time -v -o "$log" "$@" > /dev/null 2>&1
    awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + t[i]; wall = s }
                /Maximum resident set size/ { rss = $2 / 1024 }
                /User time|System time/ { cpu += $2 }
                END { printf "%.2f %.0f %.2f\n", wall, rss, cpu }' "$log"
    rm -f "$log"
}

side_by_side() { # LABEL OURS PEER TARGET
    read -r ow om oc <<< "$2"
    read -r pw pm pc <<< "$3"
    awk -v l="$1" -v ow="$ow" -v om="$om" -v oc="$oc" -v pw="$pw" -v pm="$pm" -v pc="$pc" -v t="$4" 'BEGIN {
        printf "%-32s Orvalis %6.2f s (cpu %5.2f s) %5.0f MB | peer %6.2f s (cpu %5.2f s) %4.0f MB | wall ratio %.2f, cpu ratio %.2f (target %s)\n",
               l, ow, oc, om, pw, pc, pm, ow / pw, oc / pc, t }'
}

echo "load: $(cut -d' ' -f1-3 /proc/loadavg), cores: $(nproc), $(date -u '+%Y-%m-%d %H:%M UTC')"
db1=$data/road-1m.db
make_table "$db1" 1000000
write_definition "$data/road-1m.AZD" ""
write_definition "$data/road-1m-formula.AZD" '{金額}~*~1.1~+~{数量}'
select="SELECT id, branch, category, customer, day, amount, qty, price, note, rate FROM big"
cli=("$bin/orvalis-cli" run --db-file - --mode analysis)
conn=$(mktemp)
printf 'Provider=SQLite;Data Source=%s' "$db1" > "$conn"

peer=$(measure sqlite3 -csv "$db1" "$select")
ours=$(measure "${cli[@]}" "$data/road-1m.AZD" < "$conn")
side_by_side "analysis 1M to stdout" "$ours" "$peer" "<= 1.0, < 1024 MB"
ours=$(measure "${cli[@]}" "$data/road-1m-formula.AZD" < "$conn")
peer=$(measure sqlite3 -csv "$db1" "SELECT id, branch, category, customer, day, amount, qty, price, note, rate, amount * 1.1 + qty FROM big")
side_by_side "analysis 1M + formula to stdout" "$ours" "$peer" "<= 1.0, < 1024 MB"

out=$(mktemp -d)
peer=$(measure "$bin/bench_xlsx_peer" "$out/peer.xlsx" 100000)
ours_ms=$("$bin/bench_export_xlsx" --benchmark_filter='BM_WorkbookRows/100000' --benchmark_format=csv 2>/dev/null |
    grep '^"BM_' | cut -d, -f3)
read -r pw pm pc <<< "$peer"
awk -v o="$ours_ms" -v p="$pw" -v pc="$pc" 'BEGIN {
    printf "%-32s Orvalis %6.2f s (in process)     | peer %6.2f s (cpu %5.2f s) | ratio %.2f (target <= 1.2)\n", "xlsx 100,000 x 10", o / 1000, p, pc, o / 1000 / p }'
text=$(measure "${cli[@]}" "$data/road-1m.AZD" < "$conn")
book=$(measure "${cli[@]}" "$data/road-1m.AZD" --out "$out/road.xlsx" < "$conn")
read -r tw tm tc <<< "$text"
read -r bw bm bc <<< "$book"
awk -v t="$tm" -v b="$bm" -v w="$bw" 'BEGIN {
    printf "%-32s peak %5.0f MB (%.2f s) beside %5.0f MB printing the same report as text\n", "xlsx 1M rows (analysis report)", b, w, t }'
rm -rf "$out" "$conn"

if [[ $skip10m == 0 ]]; then
    # Search mode on 10,000,000 rows, in process (from the press to the page
    # in the grid), beside sqlite3 printing the same page as a plain client
    # asks for it (LIMIT, and OFFSET for the last page), whole process.
    db10=$data/road-10m.db
    make_table "$db10" 10000000
    page="SELECT id, branch, category, customer, day, amount, qty, price, note, rate FROM big ORDER BY branch, category"
    rows10=$(sqlite3 "$db10" "SELECT COUNT(*) FROM big")
    read -r pfw _ _ <<< "$(measure sqlite3 "$db10" "$page LIMIT 20")"
    read -r plw _ _ <<< "$(measure sqlite3 "$db10" "$page LIMIT 20 OFFSET $((rows10 - 20))")"
    ORVALIS_BENCH_TABLE=$db10 "$bin/bench_report_run" --benchmark_filter='BM_Search' \
        --benchmark_format=csv 2>/dev/null | grep '^"BM_' | cut -d, -f1,3,8 |
        awk -F, -v pf="$pfw" -v pl="$plw" '{
            gsub(/"/, "", $1); sub(/\/.*/, "", $1)
            label = $1; peer = ""
            # GNU time gives hundredths of a second: 0 means under 10 ms.
            if ($1 == "BM_SearchFirstPage") { label = "first page"; peer = sprintf("| sqlite3 LIMIT 20 %8s ms", pf > 0 ? pf * 1000 : "< 10") }
            if ($1 == "BM_SearchLastPage") { label = "last page, End after page 1"; peer = sprintf("| sqlite3 OFFSET   %8s ms", pl > 0 ? pl * 1000 : "< 10") }
            if ($1 == "BM_SearchLastPageCounted") label = "last page, End once counted"
            if ($1 == "BM_SearchCount") label = "row count (background)"
            if ($1 == "BM_SearchPreviousFromLast") label = "previous page from the last"
            gsub(/"/, "", $3); if ($3 != "") peer = peer " (" $3 ")"
            printf "10M %-28s Orvalis %8.1f ms %s (target <= 200 for the pages)\n", label, $2, peer }'
fi
