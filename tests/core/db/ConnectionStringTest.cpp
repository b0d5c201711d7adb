// Connection strings, kind detection, type texts and the SQL that paging
// and listing write: the parts that need no database.
#include "TestPrinters.h"

#include "db/ConnectionSecrets.h"
#include "db/ConnectionString.h"
#include "db/DbBackend.h"
#include "db/DbKind.h"
#include "db/DbPagingSql.h"
#include "db/DbSchema.h"

#include <gtest/gtest.h>

using namespace orvalis;

// Keys match without regard to case, and surrounding spaces are trimmed. A double-quoted value
// keeps its inner semicolons, a braced value keeps its braces, and a single-quoted value turns
// each doubled quote into one. A key with no "=" still counts as present.
TEST(ConnectionString, ParsesQuotedBracedAndRepeatedPieces)
{
    // The Data Source value is not quoted, so its ";" ends the piece: the value reads back as
    // "C:\\デモ\\a", and "b.xls " becomes a separate piece with no value.
    const ConnectionString cs(
        QStringLiteral(" Provider=Microsoft.Jet.OLEDB.4.0; Data Source=C:\\デモ\\a;b.xls ;Extended "
                       "Properties=\"Excel 8.0;Hdr=No;\";"
                       "Driver={MySQL ODBC 3.51 Driver};pwd='it''s';Flag;"));
    EXPECT_EQ(cs.value(QStringLiteral("provider")), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    EXPECT_EQ(cs.value(QStringLiteral("DATA SOURCE")), QStringLiteral("C:\\デモ\\a"));
    // The quotes are stripped, but the trailing ";" inside them stays part of the value.
    EXPECT_EQ(cs.value(QStringLiteral("Extended Properties")), QStringLiteral("Excel 8.0;Hdr=No;"));
    EXPECT_EQ(cs.value(QStringLiteral("Driver")), QStringLiteral("{MySQL ODBC 3.51 Driver}"));
    // The quoted value 'it''s' reads back as it's: the doubled quote becomes a single one.
    EXPECT_EQ(cs.value(QStringLiteral("PWD")), QStringLiteral("it's"));
    EXPECT_TRUE(cs.contains(QStringLiteral("flag")));
    // subValue parses a value as its own key=value list, so "Excel 8.0;Hdr=No;" gives "No" for the
    // lower-case key "hdr".
    EXPECT_EQ(
        ConnectionString::subValue(cs.value(QStringLiteral("Extended Properties")), QStringLiteral("hdr")),
        QStringLiteral("No"));
    // Written back, values with ";" stay one piece.
    EXPECT_EQ(ConnectionString(cs.toString()).value(QStringLiteral("Extended Properties")),
              QStringLiteral("Excel 8.0;Hdr=No;"));
}

// Passwords are found under both spellings "Password" and "Pwd", and also nested inside a quoted
// Extended Properties value. The non-secret Driver piece must come through unchanged.
TEST(ConnectionString, MasksEveryPassword)
{
    const QString masked = maskPasswords(QStringLiteral(
        "Provider=MSDASQL.1;Password=geheim;Driver={X};Pwd=geheim;Extended Properties=\"PWD=geheim\""));
    EXPECT_FALSE(masked.contains(QStringLiteral("geheim"))) << masked.toStdString();
    EXPECT_TRUE(masked.contains(QStringLiteral("Driver={X}")));
}

// maskPasswordsInMessage hides the password only where it stands as the whole value of a key=value
// pair, whatever the key is: option=x is masked only because its value equals the password. The
// same text elsewhere stays visible: inside a quoted name, as a word like "error", or quoted as
// 'x'. An empty password masks nothing.
TEST(ConnectionString, MessagesMaskWholePasswordValuesOnly)
{
    const struct {
        const char *password;
        const char *message;
        const char *shown;
    } cases[] = {
        {"x", "syntax error at or near \"SELEC\"", "syntax error at or near \"SELEC\""},
        {"error", "syntax error at end of input", "syntax error at end of input"},
        {"x", "column \"x\" does not exist", "column \"x\" does not exist"},
        {"geheim", "bad string: Driver={X};Server=h;Pwd=geheim;Uid=u",
         "bad string: Driver={X};Server=h;Pwd=****;Uid=u"},
        {"x", "connection to server failed: host=h password=x port=5",
         "connection to server failed: host=h password=**** port=5"},
        {"x", "invalid value 'x' for option=x", "invalid value 'x' for option=****"},
        {"", "no password given", "no password given"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(maskPasswordsInMessage(QString::fromUtf8(c.message), QString::fromUtf8(c.password)),
                  QString::fromUtf8(c.shown))
            << c.password << ": " << c.message;
}

// The same wizard fields build a different string for each kind. Trailing spaces are trimmed from
// server and user, so "srv  " is written as "Data Source=srv". The database name is copied as it
// is.
TEST(ConnectionString, BuildsEveryKindFromTheWizardFields)
{
    ConnectionFields f;
    f.server = QStringLiteral("srv  ");
    f.user = QStringLiteral("sa ");
    f.database = QStringLiteral("販売");
    // Some rules the expected strings show. Persist Security Info is True only when a password is
    // given. Access writes "User ID=" and "Password=" even when both are empty. MySQL puts the
    // default driver name in braces when none is set, and writes Port and Pwd only when they are
    // set. An unknown kind builds an empty string.
    const struct {
        QString kind;
        ConnectionFields fields;
        QString expected;
    } cases[] = {
        {ConnectionKind::SqlServer, f,
         "Provider=SQLOLEDB.1;User ID=sa;Persist Security Info=False;Initial Catalog=販売;Data Source=srv"},
        {ConnectionKind::Access, ConnectionFields{.file = "/d/a.mdb"},
         "Provider=Microsoft.Jet.OLEDB.4.0;User ID=;Data Source=/d/a.mdb;Password="},
        {ConnectionKind::Oracle, ConnectionFields{.server = "orcl", .user = "scott", .password = "tiger"},
         "Provider=MSDAORA;User ID=scott;Persist Security Info=True;Password=tiger;Data Source=orcl"},
        {ConnectionKind::MySql, ConnectionFields{.server = "db", .user = "u", .database = "d"},
         "Provider=MSDASQL.1;User ID=u;Persist Security Info=False;Driver={MySQL ODBC 3.51 Driver};Server=db;"
         "Database=d;Uid=u;"},
        {ConnectionKind::MySql,
         ConnectionFields{.server = "db",
                          .user = "u",
                          .password = "p",
                          .database = "d",
                          .driver = "MariaDB",
                          .port = "3307"},
         "Provider=MSDASQL.1;User ID=u;Persist Security Info=True;Password=p;Driver={MariaDB};Server=db;"
         "Port=3307;Database=d;Uid=u;Pwd=p"},
        {ConnectionKind::Excel, ConnectionFields{.file = "/d/b.xls", .header = false},
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/b.xls;Extended Properties=\"Excel 8.0;Hdr=No;\""},
        {ConnectionKind::Csv, ConnectionFields{.folder = "/d/csv"},
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/csv;Extended "
         "Properties=\"text;Hdr=Yes;FMT=Delimited\""},
        {ConnectionKind::Sqlite, ConnectionFields{.file = "/d/x.db"}, "Provider=SQLite;Data Source=/d/x.db"},
        {ConnectionKind::Postgres,
         ConnectionFields{.server = "/run/pg:5433", .user = "u", .password = "", .database = "売上"},
         "Provider=PostgreSQL;Data Source=/run/pg:5433;Initial Catalog=売上;User ID=u"},
        {ConnectionKind::Others, ConnectionFields{.other = "DSN=x"}, "DSN=x"},
        {QStringLiteral("NOPE"), f, ""},
    };
    for (const auto &c : cases) {
        // The built string must match the expected text exactly, including the order of its
        // pieces.
        const QString built = BuildConnectionString(c.kind, c.fields);
        EXPECT_EQ(built, c.expected) << c.kind.toStdString();
        // Others passes its text straight through, and the unknown kind builds nothing, so neither
        // case has fields to read back.
        if (c.expected.isEmpty() || c.kind == ConnectionKind::Others)
            continue;
        // Read back, each kind gives its fields again.
        const ConnectionFields back = ReadConnectionFields(c.kind, built);
        // The user is compared trimmed because building trimmed it. The password was not trimmed,
        // so it must come back exactly as given.
        EXPECT_EQ(back.user, c.fields.user.trimmed()) << c.kind.toStdString();
        EXPECT_EQ(back.password, c.fields.password) << c.kind.toStdString();
        // File and folder kinds keep their path, not a server, in Data Source, so only the server
        // kinds are checked for the server.
        if (c.kind != ConnectionKind::Access && c.kind != ConnectionKind::Excel &&
            c.kind != ConnectionKind::Csv && c.kind != ConnectionKind::Sqlite) {
            EXPECT_EQ(back.server, c.fields.server.trimmed()) << c.kind.toStdString();
        }
        // The Excel case built with header false wrote Hdr=No, and must read back false.
        EXPECT_EQ(back.file, c.fields.file) << c.kind.toStdString();
        EXPECT_EQ(back.folder, c.fields.folder) << c.kind.toStdString();
        EXPECT_EQ(back.header, c.fields.header) << c.kind.toStdString();
        // A MySQL driver left empty was written as the default name, so reading it back gives that
        // name rather than an empty string.
        if (c.kind == ConnectionKind::MySql) {
            EXPECT_EQ(back.database, c.fields.database);
            EXPECT_EQ(back.port, c.fields.port);
            EXPECT_EQ(back.driver,
                      c.fields.driver.isEmpty() ? QStringLiteral("MySQL ODBC 3.51 Driver") : c.fields.driver);
        }
    }
}

// For an MSDASQL string, the Extended Properties are the ODBC pieces (Driver, Server, Database)
// joined again with ";". Provider and User ID are left out. A SQLite string has none and gives an
// empty string.
TEST(ConnectionString, ExtendedPropertiesOfAnOdbcStringAreItsOwnPieces)
{
    const ConnectionString cs(QStringLiteral("Provider=MSDASQL.1;User ID=u;Driver={D};Server=s;Database=d"));
    EXPECT_EQ(connectionProperty(cs, QStringLiteral("Extended Properties")),
              QStringLiteral("Driver={D};Server=s;Database=d"));
    EXPECT_EQ(connectionProperty(ConnectionString(QStringLiteral("Provider=SQLite;Data Source=x")),
                                 QStringLiteral("Extended Properties")),
              QString());
    // A header flag that is missing counts as "yes".
    EXPECT_TRUE(ReadConnectionFields(ConnectionKind::Csv,
                                     QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/f"))
                    .header);
}

// The input's first field is the provider and its last the DBMS name. Through MSDASQL, the kind
// follows the DBMS name (MariaDB counts as MYSQL), or an Access DBQ in the properties; any other
// DBMS name gives plain ODBC. A provider containing "Oracle" gives ORACLE. Under Jet, an .xls or
// .xlsx path in any case gives JET-EXCEL. A folder with text Extended Properties gives JET-CSV,
// and without them gives JET. An unknown provider gives an empty kind.
TEST(DbKind, DetectionFollowsProviderPropertiesAndString)
{
    const QString jet = QStringLiteral("Microsoft.Jet.OLEDB.4.0");
    const struct {
        DbKindInput in;
        QString kind;
    } cases[] = {
        {{"SQLOLEDB.1", "", "srv", ""}, "SQLSERVER"},
        {{"MSDASQL.1", "", "", "EXCEL"}, "EXCEL"},
        {{"MSDASQL.1", "", "", "MySQL"}, "MYSQL"},
        {{"MSDASQL.1", "", "", "MariaDB"}, "MYSQL"},
        {{"MSDASQL.1", "", "", "Oracle"}, "ORACLE"},
        {{"MSDASQL.1", "DSN=x;DBQ=MS Access Database", "", ""}, "ODBC-JET"},
        {{"MSDASQL.1", "", "", "ACCESS"}, "ODBC-JET"},
        {{"MSDASQL.1", "", "", "Microsoft SQL Server"}, "ODBC"},
        {{"", "Driver={PostgreSQL Unicode}", "", "PostgreSQL"}, "POSTGRES"},
        {{"", "DSN=x", "", ""}, "ODBC"},
        {{"MSDAORA", "", "", ""}, "ORACLE"},
        {{"SomeOracleProvider", "", "", ""}, "ORACLE"},
        {{"Other.Provider", "", "", ""}, ""},
        {{jet, "", "/d/b.XLS", ""}, "JET-EXCEL"},
        {{jet, "", "/d/b.xlsx", ""}, "JET-EXCEL"},
        {{jet, "Extended Properties=\"text;Hdr=Yes;FMT=Delimited\"", "/d/csv", ""}, "JET-CSV"},
        {{jet, "", "/d/csv", ""}, "JET"},
        {{jet, "", "/d/a.mdb", ""}, "SQLITE"},
        {{"SQLite", "", "/d/a.db", ""}, "SQLITE"},
        {{"PostgreSQL", "", "host", ""}, "POSTGRES"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DetectDbKind(c.in), c.kind)
            << c.in.provider.toStdString() << " " << c.in.dbmsName.toStdString();
}

// Only the file name of Data Source decides, compared without regard to case and in any folder. A
// longer name such as ".db.bak" does not count, and neither does a folder that carries the name.
TEST(DbKind, DemoModeFollowsTheFileNameInAnyFolder)
{
    EXPECT_TRUE(
        IsDemoConnectionString(QStringLiteral("Provider=SQLite;Data Source=/any/where/OrvalisDemo.db")));
    EXPECT_TRUE(IsDemoConnectionString(QStringLiteral("Provider=SQLite;Data Source=C:\\x\\ORVALISDEMO.DB")));
    EXPECT_FALSE(IsDemoConnectionString(QStringLiteral("Provider=SQLite;Data Source=/x/OrvalisDemo.db.bak")));
    EXPECT_FALSE(IsDemoConnectionString(QStringLiteral("Provider=SQLite;Data Source=/OrvalisDemo.db/x.db")));
}

// Each group lists the type codes that share one label. The last group gives an empty text,
// including the out-of-range 999.
TEST(DbKind, FieldTypeTextCoversEveryGroup)
{
    const struct {
        std::initializer_list<int> types;
        const char *text;
    } groups[] = {
        {{2, 3, 16, 17, 18, 19, 20, 21}, "整数"},
        {{4, 5, 131}, "数値"},
        {{6}, "通貨"},
        {{7, 133, 134, 135}, "日付"},
        {{11}, "真偽"},
        {{8}, "?BSTR"},
        {{12}, "????"},
        {{128, 204, 205}, "BIN"},
        {{129, 130, 200, 201, 202, 203}, "文字"},
        {{0, 1, 9, 72, 132, 999}, ""},
    };
    for (const auto &g : groups)
        for (int t : g.types)
            EXPECT_EQ(FieldTypeText(t), QString::fromUtf8(g.text)) << t;
}

// The arguments after the SQL are offset, then row count. For example, (200, 100) becomes "LIMIT
// 100 OFFSET 200". The trailing ";" is dropped, and the "order by" inside a string literal is not
// taken for the statement's own. SQL Server needs an ORDER BY before OFFSET, so a statement
// without one gets "ORDER BY (SELECT NULL)". Oracle takes OFFSET/FETCH without one.
TEST(PagingSql, EachDialectLimitsTheStatementItself)
{
    const QString sql = QStringLiteral("SELECT a FROM t WHERE b = 'x order by y' ORDER BY a;");
    EXPECT_EQ(pageSql(SqlFlavor::Sqlite, sql, 200, 100),
              QStringLiteral("SELECT a FROM t WHERE b = 'x order by y' ORDER BY a LIMIT 100 OFFSET 200"));
    EXPECT_EQ(
        pageSql(SqlFlavor::SqlServer, sql, 0, 50),
        QStringLiteral("SELECT a FROM t WHERE b = 'x order by y' ORDER BY a OFFSET 0 ROWS FETCH NEXT 50 ROWS "
                       "ONLY"));
    EXPECT_EQ(pageSql(SqlFlavor::SqlServer, QStringLiteral("SELECT a FROM t"), 10, 5),
              QStringLiteral("SELECT a FROM t ORDER BY (SELECT NULL) OFFSET 10 ROWS FETCH NEXT 5 ROWS ONLY"));
    EXPECT_EQ(pageSql(SqlFlavor::Oracle, QStringLiteral("SELECT a FROM t"), 10, 5),
              QStringLiteral("SELECT a FROM t OFFSET 10 ROWS FETCH NEXT 5 ROWS ONLY"));
    // Generic has no paging form and returns an empty string. In the count below, the bracketed
    // name [order by] goes away with the outer clause it belongs to. The inner ORDER BY stays,
    // because TOP 5 depends on it.
    EXPECT_EQ(pageSql(SqlFlavor::Generic, sql, 0, 5), QString());
    // Counting drops only the outermost ORDER BY.
    EXPECT_EQ(
        countSql(SqlFlavor::SqlServer,
                 QStringLiteral("SELECT a FROM (SELECT TOP 5 a FROM t ORDER BY a) s ORDER BY [order by]")),
        QStringLiteral("SELECT COUNT(*) FROM (SELECT a FROM (SELECT TOP 5 a FROM t ORDER BY a) s) q"));
}

// Both listing statements leave out the same system owners and sort by owner, then name. The views
// statement is checked only at its start and end.
TEST(Listing, OracleStatementsAndNameQuoting)
{
    EXPECT_EQ(
        oracleTablesSql(),
        QStringLiteral("select owner,table_name from all_tables where owner <> 'SYS' AND owner <>'WMSYS' "
                       "and owner <>'CTXSYS' and owner <>'DMSYS' and owner <>'EXFSYS' and owner<>'MDSYS' "
                       "and owner<>'OLAPSYS' and owner<>'ORDSYS' and owner<>'WKSYS' and owner<>'XDB' "
                       "order by owner,table_name"));
    EXPECT_TRUE(
        oracleViewsSql().startsWith(QStringLiteral("select owner,view_name from all_views where owner <> "
                                                   "'SYS'")));
    EXPECT_TRUE(oracleViewsSql().endsWith(QStringLiteral(" order by owner,view_name")));
    // Each flavor wraps the name in its own quote and doubles only the closing quote found inside
    // it.
    EXPECT_EQ(quoteSqlName(SqlFlavor::MySql, QStringLiteral("a`b")), QStringLiteral("`a``b`"));
    EXPECT_EQ(quoteSqlName(SqlFlavor::SqlServer, QStringLiteral("a]b")), QStringLiteral("[a]]b]"));
    EXPECT_EQ(quoteSqlName(SqlFlavor::Postgres, QStringLiteral("売\"上")), QStringLiteral("\"売\"\"上\""));
}

// Masking for display and moving passwords to the keyring read strings with
// the same reader: whatever one hides, the other moves, and nothing else.
TEST(ConnectionString, MaskingAndKeyringRedactionAgreeOnEveryPassword)
{
    // Quoted and braced values count as secrets together with their quotes or braces. An empty
    // "Password=" yields no secret.
    const struct {
        QString text;
        QStringList secrets; // as they stand in the text
    } cases[] = {
        {QStringLiteral("Provider=MSDASQL.1;Password=geheim;Driver={X};Pwd=geheim2"),
         {QStringLiteral("geheim"), QStringLiteral("geheim2")}},
        {QStringLiteral("Provider=PostgreSQL;Password = \"a;b\"\"c\" ;User ID=u"),
         {QStringLiteral("\"a;b\"\"c\"")}},
        {QStringLiteral("Driver={PostgreSQL Unicode};PWD={x;y}; Uid=u"), {QStringLiteral("{x;y}")}},
        // An ODBC string inside an OLE DB one: found in place.
        {QStringLiteral("Provider=MSDASQL;Extended Properties=\"DSN=d;UID=u;PWD=inner\";Data Source=d"),
         {QStringLiteral("inner")}},
        // Escaped quotes cannot be mapped back: the whole value counts.
        {QStringLiteral("Provider=MSDASQL;Extended Properties=\"DSN=\"\"d\"\";PWD=in\";Data Source=d"),
         {QStringLiteral("\"DSN=\"\"d\"\";PWD=in\"")}},
        {QStringLiteral("Provider=SQLite;Data Source=/a.db;Password="), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // splitSecrets puts a reference "{orvalis-keyring:K#i}" in each secret's place, with i
        // counting from 0 in order of appearance.
        const SecretSplit split = splitSecrets(c.text, QStringLiteral("K"));
        EXPECT_EQ(split.secrets, c.secrets);
        const QString masked = maskPasswords(c.text);
        // Swapping each reference for "****" must give exactly what maskPasswords gives. This
        // holds only if both find the same values at the same places.
        QString referencesMasked = split.text;
        for (int i = 0; i < split.secrets.size(); ++i)
            referencesMasked.replace(QStringLiteral("{orvalis-keyring:K#%1}").arg(i), QStringLiteral("****"));
        EXPECT_EQ(referencesMasked, masked);
        // Putting the secrets back at their references must rebuild the original text character
        // for character.
        EXPECT_EQ(joinSecrets(split.text, split.secrets), c.text);
        // The stored form reads back to the same key, nested or not.
        EXPECT_EQ(referencedSecretKey(split.text), c.secrets.isEmpty() ? QString() : QStringLiteral("K"));
    }
}

// restoreMaskedPasswords takes a value still equal to "****" from the original string under the
// same key. Any other edit is kept.
TEST(ConnectionString, MaskedPasswordsLeftAsTheyAreComeBack)
{
    const QString original = QStringLiteral("Driver={X};Server=s;Uid=u;Pwd=geheim;Password=zwei");
    const QString masked = maskPasswords(original);
    EXPECT_EQ(masked, QStringLiteral("Driver={X};Server=s;Uid=u;Pwd=****;Password=****"));
    EXPECT_EQ(restoreMaskedPasswords(masked, original), original);
    // A server changed, one password typed anew: only the mask comes back.
    EXPECT_EQ(
        restoreMaskedPasswords(QStringLiteral("Driver={X};Server=t;Uid=u;Pwd=neu;Password=****"), original),
        QStringLiteral("Driver={X};Server=t;Uid=u;Pwd=neu;Password=zwei"));
    // With no original to take from, the mask stays in place.
    EXPECT_EQ(restoreMaskedPasswords(QStringLiteral("Driver={X};Pwd=****"), QString()),
              QStringLiteral("Driver={X};Pwd=****"));
}
