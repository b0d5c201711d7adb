#!/usr/bin/env bash
# orvalis-cli sql: the report statement of a definition with hidden and panel
# conditions, sort records and search mode, in every dialect.
set -u
cli="$ORVALIS_BIN_DIR/orvalis-cli"
here="$(cd "$(dirname "$0")" && pwd)"
def="$here/fixtures/orders.AZD"
export ORVALIS_HOME="$(mktemp -d)"
trap 'rm -rf "$ORVALIS_HOME"' EXIT
failures=0

check() { # name expected actual
    if [[ "$2" != "$3" ]]; then
        printf 'FAIL %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3"
        failures=$((failures + 1))
    fi
}

check_exit() { # name expected-code command...
    local name=$1 want=$2
    shift 2
    "$@" >/dev/null 2>&1
    local got=$?
    [[ $got == "$want" ]] || { echo "FAIL $name: exit $got, expected $want"; failures=$((failures + 1)); }
}

# Initial values: the hidden condition, the contains default, no date, no quantity.
check defaults \
    "SELECT Orders.\`No\`,Orders.\`OrderDate\`,Orders.\`Qty\`,Orders.\`Name\` FROM Orders WHERE (\`Orders\`.\`Kind\`='A') AND (\`Orders\`.\`Name\` LIKE '%ab%') ORDER BY \`Orders\`.\`Qty\` DESC,\`Orders\`.\`No\`" \
    "$("$cli" sql "$def")"

# A date range given as typed (one value an era date), a quantity by position
# typed with a grouping comma, and the name's operator changed to "=".
args=(--cond '受注日=2001/4/1..H130430' --cond '3=1,234.5' --op '名前=3')
while IFS='|' read -r kind expected; do
    check "kind $kind" "$expected" "$("$cli" sql "$def" --kind "$kind" "${args[@]}")"
done <<'TABLE'
JET|SELECT Orders.[No],Orders.[OrderDate],Orders.[Qty],Orders.[Name] FROM Orders WHERE ([Orders].[Kind]='A') AND ([Orders].[OrderDate]>=#2001/04/01# AND [Orders].[OrderDate]<=#2001/04/30#) AND ([Orders].[Name]='ab') AND ([Orders].[Qty]>=1234.5) ORDER BY [Orders].[Qty] DESC,[Orders].[No]
ODBC-JET|SELECT Orders.[No],Orders.[OrderDate],Orders.[Qty],Orders.[Name] FROM Orders WHERE ([Orders].[Kind]='A') AND ([Orders].[OrderDate]>=#2001/04/01# AND [Orders].[OrderDate]<=#2001/04/30#) AND ([Orders].[Name]='ab') AND ([Orders].[Qty]>=1234.5) ORDER BY [Orders].[Qty] DESC,[Orders].[No]
SQLSERVER|SELECT Orders.[No],Orders.[OrderDate],Orders.[Qty],Orders.[Name] FROM Orders WHERE ([Orders].[Kind]='A') AND ([Orders].[OrderDate]>='2001/04/01' AND [Orders].[OrderDate]<='2001/04/30') AND ([Orders].[Name]='ab') AND ([Orders].[Qty]>=1234.5) ORDER BY [Orders].[Qty] DESC,[Orders].[No]
ORACLE|SELECT Orders.No,Orders.OrderDate,Orders.Qty,Orders.Name FROM Orders WHERE (Orders.Kind='A') AND (Orders.OrderDate>='2001/04/01' AND Orders.OrderDate<='2001/04/30') AND (Orders.Name='ab') AND (Orders.Qty>=1234.5) ORDER BY Orders.Qty DESC,Orders.No
MYSQL|SELECT Orders.`No`,Orders.`OrderDate`,Orders.`Qty`,Orders.`Name` FROM Orders WHERE (`Orders`.`Kind`='A') AND (`Orders`.`OrderDate`>='2001/04/01' AND `Orders`.`OrderDate`<='2001/04/30') AND (`Orders`.`Name`='ab') AND (`Orders`.`Qty`>=1234.5) ORDER BY `Orders`.`Qty` DESC,`Orders`.`No`
JET-EXCEL|SELECT `Orders`.`No`,`Orders`.`OrderDate`,`Orders`.`Qty`,`Orders`.`Name` FROM `Orders` WHERE (`Orders`.`Kind`='A') AND (`Orders`.`OrderDate`>='2001/04/01' AND `Orders`.`OrderDate`<='2001/04/30') AND (`Orders`.`Name`='ab') AND (`Orders`.`Qty`>=1234.5) ORDER BY `Orders`.`Qty` DESC,`Orders`.`No`
JET-CSV|SELECT [No],[OrderDate],[Qty],[Name] FROM Orders WHERE ([Kind]='A') AND ([OrderDate]>='2001/04/01' AND [OrderDate]<='2001/04/30') AND ([Name]='ab') AND ([Qty]>=1234.5) ORDER BY [Qty] DESC,[No]
SQLITE|SELECT Orders.`No`,Orders.`OrderDate`,Orders.`Qty`,Orders.`Name` FROM Orders WHERE (`Orders`.`Kind`='A') AND (`Orders`.`OrderDate`>='2001-04-01' AND `Orders`.`OrderDate`<='2001-04-30') AND (`Orders`.`Name`='ab') AND (`Orders`.`Qty`>=1234.5) ORDER BY `Orders`.`Qty` DESC,`Orders`.`No`
POSTGRES|SELECT Orders."No",Orders."OrderDate",Orders."Qty",Orders."Name" FROM Orders WHERE ("Orders"."Kind"='A') AND ("Orders"."OrderDate">='2001-04-01' AND "Orders"."OrderDate"<='2001-04-30') AND ("Orders"."Name"='ab') AND ("Orders"."Qty">=1234.5) ORDER BY "Orders"."Qty" DESC,"Orders"."No"
TABLE

# Typed values are normalised as the panel does: a date keyword, a short date.
today=$(date +%Y/%m/%d)
check keyword \
    "SELECT Orders.\`No\`,Orders.\`OrderDate\`,Orders.\`Qty\`,Orders.\`Name\` FROM Orders WHERE (\`Orders\`.\`Kind\`='A') AND (\`Orders\`.\`OrderDate\`>='$today') AND (\`Orders\`.\`Name\` LIKE '%ab%') ORDER BY \`Orders\`.\`Qty\` DESC,\`Orders\`.\`No\`" \
    "$("$cli" sql "$def" --kind mysql --cond '受注日=@本日')"

# Hostile values stay inside their literals; "contains" escapes wildcards.
check hostile \
    "SELECT Orders.\`No\`,Orders.\`OrderDate\`,Orders.\`Qty\`,Orders.\`Name\` FROM Orders WHERE (\`Orders\`.\`Kind\`='A') AND (\`Orders\`.\`Name\` LIKE '%x'' OR ''1''=''1!%%' ESCAPE '!') ORDER BY \`Orders\`.\`Qty\` DESC,\`Orders\`.\`No\`" \
    "$("$cli" sql "$def" --kind MYSQL --cond "名前=x' OR '1'='1%")"

# A value the statement cannot use is refused with the condition's name,
# never dropped or read as 0.
while IFS='|' read -r cond message; do
    out=$("$cli" sql "$def" --cond "$cond" 2>&1 >/dev/null)
    code=$?
    [[ $code == 2 ]] || { echo "FAIL refused $cond: exit $code"; failures=$((failures + 1)); }
    [[ $out == *"$message"* ]] || { echo "FAIL refused $cond: $out"; failures=$((failures + 1)); }
done <<'TABLE'
数量=1; DROP TABLE Orders|数量の値「1; DROP TABLE Orders」は数値として使えません。
数量=12a|数量の値「12a」は数値として使えません。
受注日=2025/02/30|受注日の値「2025/02/30」は日付として使えません。
受注日=2025/01/01..令和7年2月30日|受注日の値「令和7年2月30日」は日付として使えません。
受注日=abc|受注日の値「abc」は日付として使えません。
TABLE

# "A..B" is a range whatever the stored operator; --cond-value passes ".." literally;
# era names and full-width dates are read as dates.
base="SELECT Orders.\`No\`,Orders.\`OrderDate\`,Orders.\`Qty\`,Orders.\`Name\` FROM Orders WHERE (\`Orders\`.\`Kind\`='A')"
order="ORDER BY \`Orders\`.\`Qty\` DESC,\`Orders\`.\`No\`"
check range-operator \
    "$base AND (\`Orders\`.\`Name\` LIKE '%ab%') AND (\`Orders\`.\`Qty\`>=3 AND \`Orders\`.\`Qty\`<=5) $order" \
    "$("$cli" sql "$def" --cond '数量=3..5')"
check range-on-text \
    "$base AND (\`Orders\`.\`Name\`>='a' AND \`Orders\`.\`Name\`<='b') $order" \
    "$("$cli" sql "$def" --cond '名前=a..b')"
check literal-dots \
    "$base AND (\`Orders\`.\`Name\` LIKE '%a..b%') $order" \
    "$("$cli" sql "$def" --cond-value '名前=a..b')"
check era-names \
    "$base AND (\`Orders\`.\`OrderDate\`>='2025-01-05' AND \`Orders\`.\`OrderDate\`<='2025-01-31') AND (\`Orders\`.\`Name\` LIKE '%ab%') $order" \
    "$("$cli" sql "$def" --cond '受注日=令和7年1月5日..２０２５／０１／３１')"
"$cli" --help | grep -q -- "--cond-value NAME=VALUE sets the first value exactly as given" \
    || { echo "FAIL --help does not say how to pass \"..\""; failures=$((failures + 1)); }

# A range with only its second value typed (a yymmdd form) gives one comparison.
check empty-range \
    "SELECT Orders.[No],Orders.[OrderDate],Orders.[Qty],Orders.[Name] FROM Orders WHERE ([Orders].[Kind]='A') AND ([Orders].[OrderDate]<=#2001/04/30#) AND ([Orders].[Name] LIKE '%ab%') ORDER BY [Orders].[Qty] DESC,[Orders].[No]" \
    "$("$cli" sql "$def" --kind JET --cond '受注日=..010430')"

check_exit missing-file 1 "$cli" sql "$ORVALIS_HOME/none.AZD"
check_exit no-definition 2 "$cli" sql
check_exit unknown-option 2 "$cli" sql "$def" --limit 3
check_exit unknown-kind 2 "$cli" sql "$def" --kind DB2
check_exit unknown-condition 2 "$cli" sql "$def" --cond 'nothing=1'
check_exit position-out-of-range 2 "$cli" sql "$def" --cond '4=1'
check_exit bad-operator 2 "$cli" sql "$def" --op '名前=8'
check_exit cond-without-value 2 "$cli" sql "$def" --cond

if ((failures > 0)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "query_sql: all checks passed"
