// Date conditions on every kind of file source: the statement finds exactly
// the rows whose date compares so with the typed date, whatever kind the
// connection shows the user.
#include "QuerySources.h"
#include "definition/ClsDatAnz.h"
#include "query/ReportSql.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace orvalis;

namespace
{

// The day column of the shared test table, one row per entry; row ids are 1-based, so 2001/04/01
// is row 2 and 2002/01/01 is row 7.
const QStringList kDays = {
    QStringLiteral("2001/03/31"), QStringLiteral("2001/04/01"), QStringLiteral("2001/04/14"),
    QStringLiteral("2001/04/15"), QStringLiteral("2001/04/30"), QStringLiteral("2001/05/01"),
    QStringLiteral("2002/01/01"),
};

// The rows a literal comparison of the dates finds.
std::set<int> expected(int op, const QDate &a, const QDate &b)
{
    std::set<int> out;
    for (int i = 0; i < kDays.size(); ++i) {
        const QDate d = QDate::fromString(kDays.at(i), QStringLiteral("yyyy/MM/dd"));
        bool hit = false;
        switch (op) {
        // Op 0 is a range whose empty ends stay open: with no first date and 2001/04/14 as the
        // second, rows 1 to 3 pass.
        case 0:
            hit = (!a.isValid() || d >= a) && (!b.isValid() || d <= b);
            break;
        // Ops 1 to 6 compare with the first date alone, in turn greater, at least, equal, at most,
        // less and not equal.
        case 1:
            hit = d > a;
            break;
        case 2:
            hit = d >= a;
            break;
        case 3:
            hit = d == a;
            break;
        case 4:
            hit = d <= a;
            break;
        case 5:
            hit = d < a;
            break;
        case 6:
            hit = d != a;
            break;
        }
        if (hit)
            out.insert(i + 1);
    }
    return out;
}

} // namespace

TEST(DateConditions, EveryOperatorOnEveryFileSource)
{
    const struct {
        int op;
        const char *v1;
        const char *v2;
    } cases[] = {
        {1, "2001/04/15", ""}, {2, "2001/04/15", ""}, {3, "2001/04/15", ""}, {3, "2001/4/1", ""},
        {4, "2001/04/15", ""}, {5, "2001/04/15", ""}, {6, "2001/04/15", ""}, {0, "2001/4/1", "2001/4/30"},
        {0, "", "2001/4/14"},  {0, "2001/04/30", ""},
    };
    // Every file source gets the same numbered sales table, so one expected set serves every
    // source.
    for (const test::FileSource &source :
         test::fileSources(QStringLiteral("date-conditions"),
                           test::numberedTable(QStringLiteral("sales"), QStringLiteral("day"), kDays))) {
        DbConnection c(source.connectionString);
        ASSERT_TRUE(c.open()) << source.label << ": " << c.lastError().description.toStdString();
        // The kind the connection reports must be the source's own kind, not one it merely reads
        // like.
        EXPECT_EQ(c.kind(), source.kind) << source.label;
        ClsDatAnz def;
        test::addIdAndValue(def, source.table, QStringLiteral("day"), QStringLiteral("DATE"),
                            QStringLiteral("yyyy/mm/dd"));
        for (const auto &k : cases) {
            const QString v1 = QString::fromUtf8(k.v1), v2 = QString::fromUtf8(k.v2);
            // The typed texts go in unchanged, so an unpadded 2001/4/1 has to find the same row
            // the padded 2001/04/01 would.
            const QString sql = BuildReportSql(def, {{k.op, v1, v2}}, c.dialect());
            // Expected rows come from parsing the typed texts as real dates; an empty text parses
            // as an invalid date, which the range case treats as an open end.
            EXPECT_EQ(test::idsOf(c, sql), expected(k.op, QDate::fromString(v1, QStringLiteral("yyyy/M/d")),
                                                    QDate::fromString(v2, QStringLiteral("yyyy/M/d"))))
                << source.label << " op " << k.op << " " << k.v1 << ".." << k.v2 << "\n"
                << sql.toStdString();
        }
    }
}
