// External views: the select list and join text, the save checks, reading
// a view file back, and the model's link and table rules.
#include "design/ExternalView.h"
#include "TestEnvironment.h"
#include "shell/MdlIniOpr.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace orvalis;

namespace
{
// Turns name/type pairs into column items. Each item gets the same third value, 10, and an empty
// fourth, and names are read as UTF-8.
QList<DbColumnListItem> cols(std::initializer_list<std::pair<const char *, int>> list)
{
    QList<DbColumnListItem> out;
    for (const auto &[name, type] : list)
        out.append({QString::fromUtf8(name), type, 10, {}});
    return out;
}

// Marks a field as ticked by setting FldFlag to -1, the value the select list and the file reader
// use for a chosen field. A failed ASSERT here ends only this helper, not the calling test.
void tick(ClsTbls &v, const QString &table, const QString &field)
{
    ClsTblFlds *t = v.Tbl(table);
    ASSERT_TRUE(t);
    const int i = t->fieldIndex(field);
    ASSERT_GE(i, 0);
    t->Fields[i].FldFlag = -1;
}

// Adds a link from ft.ff to tt.tf. The target's TblSrcName is copied from the target table so an
// aliased table keeps its source name, and the kind defaults to LEFT.
void link(ClsTbls &v, const QString &ft, const QString &ff, const QString &tt, const QString &tf,
          const char *kind = "LEFT")
{
    ClsTblLink l;
    l.iLnkTblName = ft;
    l.iLnkFldName = ff;
    l.TblName = tt;
    l.LnkFldName = tf;
    l.TblSrcName = v.Tbl(tt)->TblSrcName;
    l.Houkou = QString::fromUtf8(kind);
    v.AddLnk(l);
}

// ORDERS.CUST → CUSTOMER.CUST, both with a field CUST.
ClsTbls ordersAndCustomers()
{
    ClsTbls v;
    v.AddTbl(QStringLiteral("ORDERS"), cols({{"NO", 3}, {"CUST", 202}}));
    v.AddTbl(QStringLiteral("CUSTOMER"), cols({{"CUST", 202}, {"NAME", 202}}));
    tick(v, QStringLiteral("ORDERS"), QStringLiteral("NO"));
    tick(v, QStringLiteral("ORDERS"), QStringLiteral("CUST"));
    tick(v, QStringLiteral("CUSTOMER"), QStringLiteral("CUST"));
    tick(v, QStringLiteral("CUSTOMER"), QStringLiteral("NAME"));
    // The only link, so ORDERS has no incoming link and becomes the base table.
    link(v, QStringLiteral("ORDERS"), QStringLiteral("CUST"), QStringLiteral("CUSTOMER"),
         QStringLiteral("CUST"));
    return v;
}

// Requires that the view passes the save checks before building its join text for the given engine
// kind. Any build error is printed with the failure.
QString joinText(ClsTbls &v, const char *kind)
{
    EXPECT_EQ(CheckExternalView(v), QString());
    QString text;
    QString error;
    EXPECT_TRUE(ExternalViewJoinText(v, QString::fromUtf8(kind), text, &error)) << error.toStdString();
    return text;
}

TEST(ExternalView, SelectListAndJoinTextPerKind)
{
    ClsTbls v = ordersAndCustomers();
    // Both tables have a ticked CUST, so those two are aliased as table_field, while NO and NAME
    // keep their plain names.
    EXPECT_EQ(ExternalViewSelectList(v),
              QStringLiteral("[ORDERS].[NO] AS [NO],[ORDERS].[CUST] AS [ORDERS_CUST],[CUSTOMER].[CUST] AS "
                             "[CUSTOMER_CUST],[CUSTOMER].[NAME] AS [NAME]"));
    // The flat form ends with a blank, while JET wraps the base table and each join in
    // parentheses.
    EXPECT_EQ(joinText(v, "SQLSERVER"),
              QStringLiteral("[ORDERS] LEFT OUTER JOIN [CUSTOMER] ON [ORDERS].[CUST] = [CUSTOMER].[CUST] "));
    EXPECT_EQ(
        joinText(v, "JET"),
        QStringLiteral("(([ORDERS]) LEFT OUTER JOIN [CUSTOMER] ON [ORDERS].[CUST] = [CUSTOMER].[CUST])"));
}

TEST(ExternalView, JoinTextShapes)
{
    ClsTbls one;
    one.AddTbl(QStringLiteral("A"), cols({{"x", 3}}));
    tick(one, QStringLiteral("A"), QStringLiteral("x"));
    // A single table gives just its quoted name: with a trailing blank in the flat form, or in
    // parentheses for JET.
    EXPECT_EQ(joinText(one, "SQLITE"), QStringLiteral("[A] "));
    EXPECT_EQ(joinText(one, "JET"), QStringLiteral("([A])"));

    // Two LEFT links from the base, then a second condition between A and B.
    ClsTbls v;
    v.AddTbl(QStringLiteral("A"), cols({{"b", 3}, {"c", 3}, {"d", 3}}));
    v.AddTbl(QStringLiteral("B"), cols({{"b", 3}, {"d", 3}}));
    v.AddTbl(QStringLiteral("C"), cols({{"c", 3}}));
    tick(v, QStringLiteral("A"), QStringLiteral("b"));
    link(v, QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("b"));
    link(v, QStringLiteral("A"), QStringLiteral("c"), QStringLiteral("C"), QStringLiteral("c"), "INNER");
    // A second link to B does not add a second join. It is appended to B's clause with AND, after
    // two blanks, and the clause keeps the position of the first link to B, so C is joined after
    // it.
    link(v, QStringLiteral("A"), QStringLiteral("d"), QStringLiteral("B"), QStringLiteral("d"));
    EXPECT_EQ(joinText(v, "JET"),
              QStringLiteral("((([A]) LEFT OUTER JOIN [B] ON [A].[b] = [B].[b]  AND [A].[d] = [B].[d]) "
                             "INNER JOIN [C] ON [A].[c] = [C].[c])"));
    EXPECT_EQ(joinText(v, "POSTGRES"),
              QStringLiteral("[A] LEFT OUTER JOIN [B] ON [A].[b] = [B].[b]  AND [A].[d] = [B].[d] "
                             "INNER JOIN [C] ON [A].[c] = [C].[c] "));
}

// The join walk starts at the table with no incoming link, whatever order the links were drawn in,
// and each table is joined only after the table it hangs from.
TEST(ExternalView, ClausesFollowTheWalkFromTheBaseTable)
{
    // The link B → C was drawn before A → B: C can only be joined after B.
    ClsTbls v;
    v.AddTbl(QStringLiteral("A"), cols({{"k", 3}}));
    v.AddTbl(QStringLiteral("B"), cols({{"k", 3}, {"m", 3}}));
    v.AddTbl(QStringLiteral("C"), cols({{"m", 3}}));
    tick(v, QStringLiteral("C"), QStringLiteral("m"));
    link(v, QStringLiteral("B"), QStringLiteral("m"), QStringLiteral("C"), QStringLiteral("m"));
    link(v, QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("B"), QStringLiteral("k"), "INNER");
    EXPECT_EQ(joinText(v, "SQLITE"),
              QStringLiteral("[A] INNER JOIN [B] ON [A].[k] = [B].[k] LEFT OUTER JOIN [C] ON "
                             "[B].[m] = [C].[m] "));
    // After the check and join text, FromTbl names the base table the walk started from.
    EXPECT_EQ(v.FromTbl, QStringLiteral("A"));
}

// A second and third copy of one table get the suffixes _2 and _3. The self-join writes the source
// name with AS and the alias.
TEST(ExternalView, TableAddedTwiceIsAliased)
{
    ClsTbls v;
    v.AddTbl(QStringLiteral("社員"), cols({{"番号", 3}, {"上司", 3}}));
    EXPECT_EQ(v.AddTbl(QStringLiteral("社員"), cols({{"番号", 3}, {"上司", 3}})).TblName,
              QStringLiteral("社員_2"));
    EXPECT_EQ(v.AddTbl(QStringLiteral("社員"), cols({{"番号", 3}})).TblName, QStringLiteral("社員_3"));
    v.RmvTbl(QStringLiteral("社員_3"));
    tick(v, QStringLiteral("社員_2"), QStringLiteral("番号"));
    link(v, QStringLiteral("社員"), QStringLiteral("上司"), QStringLiteral("社員_2"), QStringLiteral("番号"));
    EXPECT_EQ(
        joinText(v, "SQLITE"),
        QStringLiteral("[社員] LEFT OUTER JOIN [社員] AS [社員_2] ON [社員].[上司] = [社員_2].[番号] "));
    // Only the alias's ticked field is selected, and as no other ticked field is named 番号 it keeps
    // its plain name.
    EXPECT_EQ(ExternalViewSelectList(v), QStringLiteral("[社員_2].[番号] AS [番号]"));
}

// The save checks run in a fixed order: tables present, tables linked, link shape, at least one
// ticked field, then quotable names. Each case fails only the check it is built for.
TEST(ExternalView, SaveChecksInOrder)
{
    ClsTbls empty;
    EXPECT_EQ(CheckExternalView(empty), QStringLiteral("テーブルを追加してください。"));

    ClsTbls unlinked;
    unlinked.AddTbl(QStringLiteral("A"), cols({{"x", 3}}));
    unlinked.AddTbl(QStringLiteral("B"), cols({{"x", 3}}));
    // Neither table has a ticked field, yet the link message comes first, so the link check runs
    // before the field check.
    EXPECT_EQ(CheckExternalView(unlinked), QStringLiteral("テーブルを結合してください。"));

    const QString wrong = QStringLiteral("テーブルの接続設定に誤りがあります。");
    ClsTbls twoRoots;
    twoRoots.AddTbl(QStringLiteral("A"), cols({{"x", 3}}));
    twoRoots.AddTbl(QStringLiteral("B"), cols({{"x", 3}}));
    twoRoots.AddTbl(QStringLiteral("C"), cols({{"x", 3}, {"y", 3}}));
    link(twoRoots, QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("C"), QStringLiteral("x"));
    // A and B both link into C, so there are two roots.
    link(twoRoots, QStringLiteral("B"), QStringLiteral("x"), QStringLiteral("C"), QStringLiteral("y"));
    EXPECT_EQ(CheckExternalView(twoRoots), wrong);

    // A → B, and B and C linked into each other: one root, but a cycle.
    ClsTbls cycle;
    cycle.AddTbl(QStringLiteral("A"), cols({{"x", 3}}));
    cycle.AddTbl(QStringLiteral("B"), cols({{"x", 3}, {"y", 3}}));
    cycle.AddTbl(QStringLiteral("C"), cols({{"y", 3}, {"z", 3}}));
    tick(cycle, QStringLiteral("A"), QStringLiteral("x"));
    link(cycle, QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("B"), QStringLiteral("x"));
    link(cycle, QStringLiteral("C"), QStringLiteral("z"), QStringLiteral("B"), QStringLiteral("y"));
    // C links into B and B into C while A links into B: A is the only root, but B and C form a
    // cycle.
    link(cycle, QStringLiteral("B"), QStringLiteral("y"), QStringLiteral("C"), QStringLiteral("y"));
    EXPECT_EQ(CheckExternalView(cycle), wrong);

    ClsTbls none = ordersAndCustomers();
    // Clears every tick on an otherwise valid view, so only the field check can fail.
    for (ClsTblFlds &t : none.tables)
        for (TblField &f : t.Fields)
            f.FldFlag = 0;
    EXPECT_EQ(CheckExternalView(none), QStringLiteral("１個以上のﾌｨｰﾙﾄﾞを選択してください。"));

    // Brackets are written escaped; a control character cannot be quoted.
    ClsTbls bracket;
    bracket.AddTbl(QStringLiteral("A"), cols({{"x]y", 3}}));
    tick(bracket, QStringLiteral("A"), QStringLiteral("x]y"));
    EXPECT_EQ(CheckExternalView(bracket), QString());
    // A closing bracket inside a name is doubled within the brackets.
    EXPECT_EQ(ExternalViewSelectList(bracket), QStringLiteral("[A].[x]]y] AS [x]]y]"));
    ClsTbls control;
    control.AddTbl(QStringLiteral("A"), cols({{"x\ty", 3}}));
    tick(control, QStringLiteral("A"), QStringLiteral("x\ty"));
    // The message shows the tab as the escape text \x09 rather than the raw character.
    EXPECT_EQ(CheckExternalView(control),
              QStringLiteral("名前「x\\x09y」は制御文字を含むため、SQL に書けません。"));
}

// Two conditions joining one table make one clause of one kind: different
// kinds are refused by name, never written as the first one's.
TEST(ExternalView, LinksToOneTableWithDifferentKindsAreRefused)
{
    // Two links from ORDERS to CUSTOMER with kinds INNER and LEFT would have to share one clause.
    ClsTbls v;
    v.AddTbl(QStringLiteral("ORDERS"), cols({{"CUST", 202}, {"SHOP", 202}}));
    v.AddTbl(QStringLiteral("CUSTOMER"), cols({{"CUST", 202}, {"SHOP", 202}}));
    tick(v, QStringLiteral("ORDERS"), QStringLiteral("CUST"));
    link(v, QStringLiteral("ORDERS"), QStringLiteral("CUST"), QStringLiteral("CUSTOMER"),
         QStringLiteral("CUST"), "INNER");
    link(v, QStringLiteral("ORDERS"), QStringLiteral("SHOP"), QStringLiteral("CUSTOMER"),
         QStringLiteral("SHOP"), "LEFT");
    EXPECT_EQ(CheckExternalView(v), QStringLiteral("CUSTOMER への結合の種類が異なります。\n"
                                                   "同じテーブルへの結合は、すべて同じ種類にしてください。"));
    QString error;
    const QString path =
        QDir(test::freshFolder(QStringLiteral("mixedkinds"))).filePath(QStringLiteral("V.AZV"));
    // Writing runs the same check, fails, and leaves no file behind.
    EXPECT_FALSE(WriteExternalView(path, v, QStringLiteral("SQLITE"), &error));
    EXPECT_FALSE(QFile::exists(path));

    // Once both links are INNER the view passes, and the single clause is an inner join with no
    // OUTER.
    v.links[1].Houkou = QStringLiteral("INNER");
    EXPECT_EQ(CheckExternalView(v), QString());
    QString text;
    ASSERT_TRUE(ExternalViewJoinText(v, QStringLiteral("SQLITE"), text));
    EXPECT_TRUE(text.contains(QStringLiteral("INNER JOIN"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("OUTER"))) << text.toStdString();
}

// A link needs equal field types on both ends. A second link onto the same target field replaces
// the first, and removing a table removes its links.
TEST(ExternalView, LinksReplaceByTargetAndNeedEqualTypes)
{
    ClsTbls v;
    v.AddTbl(QStringLiteral("A"), cols({{"i2", 2}, {"i3", 3}, {"j3", 3}}));
    v.AddTbl(QStringLiteral("B"), cols({{"k3", 3}}));
    EXPECT_EQ(
        LinkRefusal(v, QStringLiteral("A"), QStringLiteral("i3"), QStringLiteral("B"), QStringLiteral("k3")),
        QString());
    // Type 2 against type 3 is refused, and the message names both fields.
    EXPECT_EQ(
        LinkRefusal(v, QStringLiteral("A"), QStringLiteral("i2"), QStringLiteral("B"), QStringLiteral("k3")),
        QStringLiteral("i2 と k3\nﾌｨｰﾙﾄﾞﾀｲﾌﾟが同じ場合のみ結合可能です。"));
    link(v, QStringLiteral("A"), QStringLiteral("i3"), QStringLiteral("B"), QStringLiteral("k3"));
    link(v, QStringLiteral("A"), QStringLiteral("j3"), QStringLiteral("B"), QStringLiteral("k3"));
    ASSERT_EQ(v.links.size(), 1);
    // Both links end at B.k3, so only the later one, from j3, remains.
    EXPECT_EQ(v.links.constFirst().iLnkFldName, QStringLiteral("j3"));
    v.RmvTbl(QStringLiteral("B"));
    EXPECT_TRUE(v.links.isEmpty());
}

// A lister over a fixed catalog, as the database would answer.
ColumnLister catalog(const QHash<QString, QList<DbColumnListItem>> &tables)
{
    // The lambda captures the catalog by value, so the lister stays usable after the argument is
    // gone. For an unknown table it writes an error through the pointer without a null check and
    // returns false.
    return [tables](const QString &name, QList<DbColumnListItem> &out, QString *error) {
        if (!tables.contains(name)) {
            *error = QStringLiteral("no such table: ") + name;
            return false;
        }
        out = tables.value(name);
        return true;
    };
}

// A key already in the file's QRY section must survive the write. The view is written and read
// back once per engine kind, and the result must rebuild the same tables, aliases, ticks, links,
// kinds and statement texts.
TEST(ExternalView, FileRoundTripKeepsTablesTicksLinksAndKinds)
{
    const QString folder = test::freshFolder(QStringLiteral("views"));
    const QString path = QDir(folder).filePath(QStringLiteral("売上.AZV"));
    ASSERT_TRUE(WriteIniValue(QStringLiteral("QRY"), QStringLiteral("MEMO"), QStringLiteral("残す"), path));

    ClsTbls v;
    const auto a = cols({{"番号", 3}, {"得意先", 202}});
    const auto b = cols({{"得意先", 202}, {"支店", 202}, {"名前", 202}});
    const auto c = cols({{"支店", 202}, {"支店名", 202}});
    v.AddTbl(QStringLiteral("売上"), a);
    v.AddTbl(QStringLiteral("得意先"), b);
    v.AddTbl(QStringLiteral("支店"), c);
    // Adding 支店 a second time creates the alias 支店_2, which the third link targets with the
    // default LEFT kind.
    v.AddTbl(QStringLiteral("支店"), c);
    tick(v, QStringLiteral("売上"), QStringLiteral("番号"));
    tick(v, QStringLiteral("得意先"), QStringLiteral("名前"));
    tick(v, QStringLiteral("支店_2"), QStringLiteral("支店名"));
    link(v, QStringLiteral("売上"), QStringLiteral("得意先"), QStringLiteral("得意先"),
         QStringLiteral("得意先"), "INNER");
    link(v, QStringLiteral("得意先"), QStringLiteral("支店"), QStringLiteral("支店"), QStringLiteral("支店"));
    link(v, QStringLiteral("得意先"), QStringLiteral("支店"), QStringLiteral("支店_2"),
         QStringLiteral("支店"));
    QString error;
    for (const char *kind : {"SQLITE", "JET"}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(WriteExternalView(path, v, QString::fromUtf8(kind), &error)) << error.toStdString();
        EXPECT_EQ(ReadIniValue(QStringLiteral("QRY"), QStringLiteral("MEMO"), {}, path),
                  QStringLiteral("残す"));

        ClsTbls back;
        QStringList missing;
        ParseExternalView(
            ReadExternalViewFile(path),
            catalog(
                {{QStringLiteral("売上"), a}, {QStringLiteral("得意先"), b}, {QStringLiteral("支店"), c}}),
            back, &missing);
        EXPECT_TRUE(missing.isEmpty());
        ASSERT_EQ(back.tables.size(), 4);
        // The alias is rebuilt as the fourth table with its source name.
        EXPECT_EQ(back.tables.at(3).TblName, QStringLiteral("支店_2"));
        EXPECT_EQ(back.tables.at(3).TblSrcName, QStringLiteral("支店"));
        EXPECT_EQ(back.FromTbl, QStringLiteral("売上"));
        ASSERT_EQ(back.links.size(), 3);
        EXPECT_EQ(back.links.at(0).Houkou, QStringLiteral("INNER"));
        EXPECT_EQ(back.links.at(2).Houkou, QStringLiteral("LEFT"));
        // The link key combines the target table's name with the bracketed field.
        EXPECT_EQ(back.links.at(2).key(), QStringLiteral("支店_2.[支店]"));
        EXPECT_EQ(ExternalViewSelectList(back), ExternalViewSelectList(v));
        QString again;
        ASSERT_EQ(CheckExternalView(back), QString());
        // Rebuilding the join text from the parsed view must give the text stored in the file.
        ASSERT_TRUE(ExternalViewJoinText(back, QString::fromUtf8(kind), again));
        // The profile reader drops the trailing blank of the join text.
        EXPECT_EQ(again.trimmed(), ReadExternalViewFile(path).fromText);
    }

    // A table that no longer exists is named; the rest is kept.
    ClsTbls partial;
    QStringList missing;
    // The catalog lacks 支店, so the table and its alias are each reported once, and their links are
    // dropped. Only 売上, 得意先 and the link between them remain.
    ParseExternalView(ReadExternalViewFile(path),
                      catalog({{QStringLiteral("売上"), a}, {QStringLiteral("得意先"), b}}), partial,
                      &missing);
    EXPECT_EQ(missing, (QStringList{QStringLiteral("支店"), QStringLiteral("支店")}));
    ASSERT_EQ(partial.tables.size(), 2);
    ASSERT_EQ(partial.links.size(), 1);
    EXPECT_EQ(partial.links.constFirst().TblName, QStringLiteral("得意先"));
}

// Reading a view drops the desktop engine's nesting parentheses but keeps
// those inside names; a link on a field its table does not have is left
// out and named, never turned into a join on another column.
TEST(ExternalView, ParenthesesInsideNamesSurviveAndUnknownLinkFieldsAreNamed)
{
    // A hand-built file in JET's nested form, with spaces and parentheses in table and field
    // names, and a second join on a field 明細 does not have.
    ExternalViewFile file;
    file.fromText =
        QStringLiteral("(([親 子] INNER JOIN [親 子] AS [親 子_2] ON [親 子].[親(コード)] = "
                       "[親 子_2].[コード]) LEFT OUTER JOIN 明細 ON [親 子].[コード] = 明細.[無い(列)])");
    file.selectList = QStringLiteral("[親 子].[名(前)] AS [名(前)],[親 子_2].[コード] AS [コード]");
    const auto parent = cols({{"コード", 3}, {"親(コード)", 3}, {"名(前)", 202}});
    ClsTbls back;
    QStringList missing, unknown;
    // Tables the catalog lacks go to missing, and link fields a table lacks go to unknown.
    ParseExternalView(
        file, catalog({{QStringLiteral("親 子"), parent}, {QStringLiteral("明細"), cols({{"コード", 3}})}}),
        back, &missing, &unknown);
    EXPECT_TRUE(missing.isEmpty());
    ASSERT_EQ(back.tables.size(), 3);
    EXPECT_EQ(back.tables.at(1).TblName, QStringLiteral("親 子_2"));
    EXPECT_EQ(back.tables.at(1).TblSrcName, QStringLiteral("親 子"));
    ASSERT_EQ(back.links.size(), 1);
    // A parenthesis inside a bracketed name is kept as part of the field name.
    EXPECT_EQ(back.links.at(0).iLnkFldName, QStringLiteral("親(コード)"));
    EXPECT_EQ(back.links.at(0).Houkou, QStringLiteral("INNER"));
    // The unknown field is reported bracketed, even though 明細 is written unquoted in the text. The
    // table itself is still added, which makes three tables.
    EXPECT_EQ(unknown, QStringList{QStringLiteral("[明細].[無い(列)]")});
    // Ticks come from the select list: 名(前) is the parent's third column, and コード is the alias's
    // first.
    EXPECT_EQ(back.tables.at(0).Fields.at(2).FldFlag, -1);
    EXPECT_EQ(back.tables.at(1).Fields.at(0).FldFlag, -1);
}

// A view file is read only within a size bound, and statement texts with
// control characters (a NUL would cut the statement) are refused.
TEST(ExternalView, HugeFilesAndControlCharactersAreRefused)
{
    const QString folder = test::freshFolder(QStringLiteral("view-refusals"));
    // Writes raw bytes to a file in the folder. The QFile closes when the lambda returns the path.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        const QString path = QDir(folder).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    // SQLCMD supplies the select list and TABLE the join text.
    const ExternalViewFile fine =
        ReadExternalViewFile(write(QStringLiteral("ok.AZV"), "[QRY]\nSQLCMD=[T].[a] AS [a]\nTABLE=[T]\n"));
    EXPECT_EQ(fine.error, QString());
    EXPECT_EQ(fine.fromText, QStringLiteral("[T]"));

    // The SQLCMD value alone is kMaxExternalViewBytes long, so the file exceeds the bound. The
    // error names the path, and both texts are left empty.
    const QString huge = write(QStringLiteral("huge.AZV"),
                               "[QRY]\nSQLCMD=" + QByteArray(kMaxExternalViewBytes, 'x') + "\nTABLE=[T]\n");
    const ExternalViewFile big = ReadExternalViewFile(huge);
    EXPECT_TRUE(big.error.contains(huge)) << big.error.toStdString();
    EXPECT_TRUE(big.selectList.isEmpty() && big.fromText.isEmpty());

    // NUL, SOH and ESC after the TABLE text are each refused with the same message naming the
    // file, and nothing is returned.
    for (const char control : {'\0', '\x01', '\x1b'}) {
        const QString path =
            write(QStringLiteral("c.AZV"), QByteArray("[QRY]\nSQLCMD=[T].[a] AS [a]\nTABLE=[T]") + control +
                                               QByteArray(" WHERE 1=0\n"));
        const ExternalViewFile cut = ReadExternalViewFile(path);
        EXPECT_EQ(cut.error, QStringLiteral("外部ビューファイルの SQL に制御文字が含まれています: ") + path)
            << int(control);
        EXPECT_TRUE(cut.selectList.isEmpty() && cut.fromText.isEmpty());
    }
}

// 400 ticked fields give a select list longer than 4095 characters, which must still be read whole
// so the last field stays ticked.
TEST(ExternalView, LongSelectListIsReadWhole)
{
    ClsTbls v;
    QList<DbColumnListItem> many;
    for (int i = 0; i < 400; ++i)
        many.append({QStringLiteral("フィールド%1").arg(i, 3, 10, QLatin1Char('0')), 202, 10, {}});
    v.AddTbl(QStringLiteral("大きな表"), many);
    for (TblField &f : v.tables[0].Fields)
        f.FldFlag = -1;
    const QString path = QDir(test::freshFolder(QStringLiteral("long"))).filePath(QStringLiteral("L.AZV"));
    QString error;
    ASSERT_TRUE(WriteExternalView(path, v, QStringLiteral("SQLITE"), &error)) << error.toStdString();
    const ExternalViewFile file = ReadExternalViewFile(path);
    EXPECT_GT(file.selectList.size(), 4095);
    ClsTbls back;
    ParseExternalView(file, catalog({{QStringLiteral("大きな表"), many}}), back, nullptr);
    ASSERT_EQ(back.tables.size(), 1);
    EXPECT_EQ(back.tables.at(0).Fields.at(399).FldFlag, -1);
}

// A comma inside a field name must not split the select list when it is read back, so both fields
// stay ticked.
TEST(ExternalView, CommaInAFieldNameSurvivesTheFile)
{
    const auto columns = cols({{"単価,税込", 5}, {"品名", 202}});
    ClsTbls v;
    v.AddTbl(QStringLiteral("商品"), columns);
    tick(v, QStringLiteral("商品"), QStringLiteral("単価,税込"));
    tick(v, QStringLiteral("商品"), QStringLiteral("品名"));
    const QString path = QDir(test::freshFolder(QStringLiteral("comma"))).filePath(QStringLiteral("C.AZV"));
    QString error;
    ASSERT_TRUE(WriteExternalView(path, v, QStringLiteral("SQLITE"), &error)) << error.toStdString();
    ClsTbls back;
    ParseExternalView(ReadExternalViewFile(path), catalog({{QStringLiteral("商品"), columns}}), back,
                      nullptr);
    ASSERT_EQ(back.tables.size(), 1);
    EXPECT_EQ(back.tables.at(0).Fields.at(0).FldFlag, -1);
    EXPECT_EQ(back.tables.at(0).Fields.at(1).FldFlag, -1);
}

// The file cannot be created under /proc, so the write returns false and fills in the error text.
TEST(ExternalView, WriteFailureIsReported)
{
    ClsTbls v = ordersAndCustomers();
    QString error;
    EXPECT_FALSE(
        WriteExternalView(QStringLiteral("/proc/orvalis-no/V.AZV"), v, QStringLiteral("SQLITE"), &error));
    EXPECT_FALSE(error.isEmpty());
}
} // namespace
