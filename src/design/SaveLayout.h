#pragma once

#include <QString>
#include <QStringList>

namespace orvalis
{

// The file kinds of the save-layout dialog, in list order.
QStringList SaveLayoutKindTexts();
// "AZD", "AZW" or "AZR" for a list index.
QString SaveLayoutExtension(int kind);
// The list index a definition's file name proposes: 1 for ".AZW", else 2
// for ".AZR", else 0.
int SaveLayoutKindFor(const QString &fileName);
// Whether a file name is a new report's work file.
bool IsWorkFile(const QString &fileName);
// The proposed folder: the definitions folder for a work file, else the
// file's own folder.
QString SaveLayoutFolder(const QString &fileName, const QString &defFolder);

// The checks of "保存" in order; empty when the choice can be saved.
QString CheckSaveLayout(const QString &title, const QString &folder);
// folder (trimmed) / title (trimmed) . extension of the kind.
QString SaveLayoutPath(const QString &folder, const QString &title, int kind);

} // namespace orvalis
