#pragma once

#include <QList>
#include <QString>

namespace orvalis
{

// One row of the report menu's list.
struct ReportMenuEntry {
    QString text;     // a blank and the name (reports without ".azd")
    QString fileName; // the file name with extension; empty for a folder
    QString path;     // the entry's folder, ending in "/"
    int level = 0;    // folders: 1 + separators of their path below the listed folder
    bool folder = false;
};

// The list holds at most this many entries (1000 rows with the header row).
constexpr int kReportMenuLimit = 999;

// The report definitions under folder and all its subfolders, in the order
// of the search; limitReached tells that the search stopped at the limit.
QList<ReportMenuEntry> listReportMenu(const QString &folder, bool *limitReached = nullptr);

} // namespace orvalis
