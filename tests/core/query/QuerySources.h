#pragma once

// Small sources for condition tests: a table of rows written as a CSV
// folder, a workbook or a SQLite file, opened through DbConnection as a user
// would, and the ids a statement returns there.
#include "TestEnvironment.h"
#include "db/DbConnection.h"
#include "definition/ClsDatAnz.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <set>

namespace orvalis::test
{

// Rows of (id, text cells...) with a header row of column names.
struct SourceTable {
    QString name;
    QStringList columns;
    QList<QStringList> rows; // each row: id then the other cells, as text
};

inline QString csvCell(const QString &text)
{
    if (!text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char(',')) &&
        !text.contains(QLatin1Char('\n')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// A folder with TABLE.csv; the connection string names the folder, with or
// without the "FMT=Delimited" of the wizard's template.
inline QString csvSource(const QString &folder, const SourceTable &t, bool fmtDelimited)
{
    QFile f(folder + QLatin1Char('/') + t.name + QStringLiteral(".csv"));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    QStringList lines{t.columns.join(QLatin1Char(','))};
    for (const QStringList &row : t.rows) {
        QStringList cells;
        for (const QString &c : row)
            cells << csvCell(c);
        lines << cells.join(QLatin1Char(','));
    }
    f.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + folder +
           (fmtDelimited ? QStringLiteral(";Extended Properties=\"text;Hdr=Yes;FMT=Delimited\"")
                         : QStringLiteral(";Extended Properties=\"text;Hdr=Yes\""));
}

// A workbook (.xlsx or .xlsm by the file's name) with one sheet named like
// the table: the id column as numbers, cells that look like dates
// (yyyy/mm/dd, or yyyy-mm-dd hh:nn:ss with a time) as dates, the others as text.
inline QString workbookSource(const QString &file, const SourceTable &t)
{
    lxw_workbook *wb = workbook_new(file.toUtf8().constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, t.name.toUtf8().constData());
    lxw_format *dateFormat = workbook_add_format(wb);
    format_set_num_format(dateFormat, "yyyy/mm/dd");
    lxw_format *dateTimeFormat = workbook_add_format(wb);
    format_set_num_format(dateTimeFormat, "yyyy/mm/dd hh:mm:ss");
    for (int c = 0; c < t.columns.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), t.columns.at(c).toUtf8().constData(), nullptr);
    for (int r = 0; r < t.rows.size(); ++r) {
        const QStringList &row = t.rows.at(r);
        for (int c = 0; c < row.size(); ++c) {
            const QString &cell = row.at(c);
            const QDate day = QDate::fromString(cell, QStringLiteral("yyyy/MM/dd"));
            const QDateTime moment = QDateTime::fromString(cell, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (c == 0) {
                worksheet_write_number(ws, lxw_row_t(r + 1), 0, cell.toDouble(), nullptr);
            } else if (day.isValid()) {
                lxw_datetime d = {day.year(), day.month(), day.day(), 0, 0, 0};
                worksheet_write_datetime(ws, lxw_row_t(r + 1), lxw_col_t(c), &d, dateFormat);
            } else if (moment.isValid()) {
                lxw_datetime d = {moment.date().year(),   moment.date().month(),
                                  moment.date().day(),    moment.time().hour(),
                                  moment.time().minute(), double(moment.time().second())};
                worksheet_write_datetime(ws, lxw_row_t(r + 1), lxw_col_t(c), &d, dateTimeFormat);
            } else {
                worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c), cell.toUtf8().constData(),
                                       nullptr);
            }
        }
    }
    EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file +
           QStringLiteral(";Extended Properties=\"Excel 8.0;Hdr=Yes;\"");
}

// A SQLite file with the table; the id column INTEGER, dates as ISO text.
inline QString sqliteSource(const QString &file, const SourceTable &t)
{
    const QString name = QStringLiteral("fixture-") + file;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        QStringList defs{t.columns.first() + QStringLiteral(" INTEGER")}, marks{QStringLiteral("?")};
        for (int c = 1; c < t.columns.size(); ++c) {
            defs << t.columns.at(c) + QStringLiteral(" TEXT");
            marks << QStringLiteral("?");
        }
        EXPECT_TRUE(q.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(t.name, defs.join(QLatin1Char(',')))));
        EXPECT_TRUE(q.prepare(
            QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(t.name, marks.join(QLatin1Char(',')))));
        for (const QStringList &row : t.rows) {
            q.addBindValue(row.first().toInt());
            for (int c = 1; c < row.size(); ++c) {
                const QDate day = QDate::fromString(row.at(c), QStringLiteral("yyyy/MM/dd"));
                q.addBindValue(day.isValid() ? day.toString(Qt::ISODate) : row.at(c));
            }
            EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return QStringLiteral("Provider=SQLite;Data Source=") + file;
}

// The first column of every row the statement returns, as numbers.
inline std::set<int> idsOf(DbConnection &c, const QString &sql)
{
    std::set<int> found;
    auto rs = c.openStream(sql);
    EXPECT_TRUE(rs) << sql.toStdString() << "\n" << c.lastError().description.toStdString();
    while (rs && rs->next())
        found.insert(rs->values().value(0).toInt());
    return found;
}

// The kinds of file source a condition must work on: SQLite itself, CSV
// folders with and without "FMT=Delimited", and .xlsx and .xlsm workbooks.
// The table of a workbook is its sheet name followed by "$".
struct FileSource {
    const char *label;
    QString connectionString;
    QString table;
    QString kind; // the kind the user sees, which the dialect must not change
};

inline QList<FileSource> fileSources(const QString &folderName, const SourceTable &t)
{
    const QString base = freshFolder(folderName);
    QList<FileSource> out;
    out.append({"SQLite file", sqliteSource(base + QStringLiteral("/data.db"), t), t.name,
                QStringLiteral("SQLITE")});
    const QString csv = base + QStringLiteral("/csv");
    QDir().mkpath(csv);
    out.append({"CSV folder", csvSource(csv, t, true), t.name, QStringLiteral("JET-CSV")});
    const QString csvPlain = base + QStringLiteral("/csv-plain");
    QDir().mkpath(csvPlain);
    out.append({"CSV folder without FMT", csvSource(csvPlain, t, false), t.name, QStringLiteral("JET")});
    out.append({"xlsx workbook", workbookSource(base + QStringLiteral("/book.xlsx"), t),
                t.name + QLatin1Char('$'), QStringLiteral("JET-EXCEL")});
    out.append({"xlsm workbook", workbookSource(base + QStringLiteral("/book.xlsm"), t),
                t.name + QLatin1Char('$'), QStringLiteral("JET")});
    return out;
}

// A table of ids 1, 2, ... and one column of values.
inline SourceTable numberedTable(const QString &name, const QString &column, const QStringList &values)
{
    SourceTable t{name, {QStringLiteral("id"), column}, {}};
    for (int i = 0; i < values.size(); ++i)
        t.rows.append({QString::number(i + 1), values.at(i)});
    return t;
}

// A definition over such a table: the "id" column (INTEGER) and the value
// column of the given type and format, and a condition on the value column.
inline void addIdAndValue(ClsDatAnz &def, const QString &table, const QString &column, const QString &fldType,
                          const QString &format = {})
{
    def.SqlCmd = table + QStringLiteral(".[id],") + table + QStringLiteral(".[") + column + QLatin1Char(']');
    def.TableName = table;
    def.Mode = 2;
    ClsDatAnzCol id;
    id.TblName = table;
    id.SrcName = QStringLiteral("id");
    id.FldType = QStringLiteral("INTEGER");
    def.AddColInfo(id);
    ClsDatAnzCol value = id;
    value.SrcName = column;
    value.FldType = fldType;
    value.FormatString = format;
    def.AddColInfo(value);
    ClsDatAnzSel byValue;
    byValue.TblName = table;
    byValue.SrcName = column;
    byValue.FldType = fldType;
    def.AddSelInfo(0, byValue);
}

} // namespace orvalis::test
