// Random values made of the characters that matter to SQL: whatever the
// value, the statement outside its string literals is the same as for a
// harmless value, in every dialect and under both rules for backslashes.
#include "db/SqlDialect.h"
#include "query/MdlSql.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace orvalis;

namespace
{

// The statement with every string literal replaced by "?", read the way the
// database reads it (MySQL also honours backslash escapes inside literals).
// Empty text when a literal is left open.
QString skeleton(const QString &sql, bool backslashEscapes)
{
    QString out;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        if (sql.at(i) != QLatin1Char('\'')) {
            out += sql.at(i);
            continue;
        }
        bool closed = false;
        for (++i; i < sql.size(); ++i) {
            if (backslashEscapes && sql.at(i) == QLatin1Char('\\')) {
                ++i;
            } else if (sql.at(i) == QLatin1Char('\'')) {
                if (i + 1 < sql.size() && sql.at(i + 1) == QLatin1Char('\'')) {
                    ++i;
                } else {
                    closed = true;
                    break;
                }
            }
        }
        if (!closed)
            return QString();
        out += QLatin1Char('?');
    }
    return out;
}

} // namespace

TEST(SafeLiterals, RandomValuesNeverLeaveTheirLiteral)
{
    const QString alphabet = QString::fromUtf8("'\\%_[]|.,$`\"!a ;-#()=日*?");
    const QStringList kinds = {
        QStringLiteral("JET"),    QStringLiteral("ODBC-JET"), QStringLiteral("SQLSERVER"),
        QStringLiteral("ORACLE"), QStringLiteral("MYSQL"),    QStringLiteral("JET-EXCEL"),
        QStringLiteral("EXCEL"),  QStringLiteral("JET-CSV"),  QStringLiteral("ODBC"),
        QStringLiteral("SQLITE"), QStringLiteral("POSTGRES"), QString()};
    QList<SqlDialect> dialects;
    for (const QString &kind : kinds)
        for (const bool backslash : {false, true})
            dialects << SqlDialect::forKind(kind).withBackslashEscapes(backslash);
    dialects << SqlDialect::loadedIntoSqlite() << SqlDialect::loadedIntoSqlite({QStringLiteral("T")});
    QRandomGenerator random(20261212);
    for (int n = 0; n < 1500; ++n) {
        QString value;
        const int length = 1 + int(random.bounded(12));
        for (int i = 0; i < length; ++i)
            value += alphabet.at(random.bounded(alphabet.size()));
        for (const SqlDialect &dialect : dialects) {
            const bool backslash = dialect.backslashEscapes();
            for (const int op : {0, 3, 7}) {
                auto statement = [&](const QString &v) {
                    const QString cond = MakeCondSql(QStringLiteral("T.[F]"), op, QStringLiteral("STRING"),
                                                     QString(), v, v, dialect);
                    return ConvertSqlForDb(QStringLiteral("SELECT T.[F] FROM T WHERE ") + cond, dialect);
                };
                const QString got = skeleton(statement(value), backslash);
                const QString plain = skeleton(statement(QStringLiteral("x")), backslash);
                // "contains" may add an ESCAPE clause, itself a literal.
                const QString escaped = skeleton(statement(QStringLiteral("%")), backslash);
                EXPECT_TRUE(got == plain || (op == 7 && got == escaped))
                    << dialect.kind().toStdString() << (backslash ? " (backslash escapes)" : "") << " op "
                    << op << " value " << value.toStdString() << "\n"
                    << statement(value).toStdString();
            }
        }
    }
}
