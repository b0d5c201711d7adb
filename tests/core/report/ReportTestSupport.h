#pragma once

#include "TestEnvironment.h"
#include "db/DbConnection.h"
#include "definition/ClsDatAnz.h"
#include "definition/DefBuilder.h"
#include "report/GridTable.h"
#include "report/ReportFill.h"
#include "report/ReportRun.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Readable failure messages for Qt texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral("|")).toStdString() << ']';
}
QT_END_NAMESPACE

namespace orvalis::test
{

// A SQLite file made by the test: statements run in one transaction.
inline QString makeSqlite(const QString &name, const std::function<void(QSqlQuery &)> &fill)
{
    const QString path = freshFolder(name) + QStringLiteral("/data.db");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        db.transaction();
        fill(q);
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return QStringLiteral("Provider=SQLite;Data Source=") + path;
}

inline void exec(QSqlQuery &q, const QString &sql)
{
    ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << " in " << sql.toStdString();
}

// Texts of one grid column, rows 1 to the last.
inline QStringList columnTexts(const GridTable &grid, int col)
{
    QStringList out;
    for (int r = 1; r < grid.Rows(); ++r)
        out << grid.TextMatrix(r, col);
    return out;
}

// Starts the run and waits for its end; false when it failed.
inline bool runReport(ReportRun &run, const DbConnection &c, const ClsDatAnz &def, GridTable &grid)
{
    if (!run.start(c, def, grid))
        return false;
    return run.waitForDone();
}

} // namespace orvalis::test
