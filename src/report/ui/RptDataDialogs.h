#pragma once

#include "report/ExportKinds.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QRadioButton;
class QWidget;

namespace orvalis
{

// The file dialogs of the report window's export and data-file commands,
// each replaceable so that tests answer them without a modal dialog.

struct ExportFileChoice {
    bool ok = false;
    QString path;
    ExportKind kind = ExportKind::None;
    // The name was typed without an extension and got the filter's: the
    // dialog's own question about replacing a file did not cover it.
    bool extensionAdded = false;
};

// The save dialog of "出力...": title, starting folder, the suggested file
// name and the filter entries (the first preselected); overwriting asks
// first, also when the name got its extension from the chosen entry. The
// kind is the chosen entry's; a name typed without an extension gets the
// entry's.
ExportFileChoice chooseExportFile(QWidget *owner, const QString &title, const QString &folder,
                                  const QString &fileName, const QList<ExportFilter> &filters);
using ExportFileChooser =
    std::function<ExportFileChoice(const QString &title, const QString &folder, const QString &fileName,
                                   const QList<ExportFilter> &filters)>;
void setExportFileChooser(ExportFileChooser chooser);

// The open dialog for report data files: several existing files; empty
// when cancelled.
QStringList chooseDataFiles(QWidget *owner, const QString &title, const QString &folder);
using DataFilesChooser = std::function<QStringList(const QString &title, const QString &folder)>;
void setDataFilesChooser(DataFilesChooser chooser);

// chooseExportFile, and when the name got its extension from the filter and
// names an existing file, "… は既に存在します。置き換えますか？": No opens the
// dialog again. Both the report window's "出力..." and the preview's "保存".
ExportFileChoice chooseExportFileToWrite(QWidget *owner, const QString &title, const QString &folder,
                                         const QString &fileName, const QList<ExportFilter> &filters);

// The path with the filter's extension added when it has none.
QString withFilterExtension(const QString &path, const ExportFilter &filter);
// "NAME は既に存在します。 置き換えますか？" (Yes/No, No preselected).
bool confirmReplace(QWidget *owner, const QString &title, const QString &path);

// The name filter Qt's dialog understands for "desc" and "pattern".
QString qtNameFilter(const ExportFilter &filter);

// "表データファイルの読込": append to or replace the grid's rows.
enum class LoadMode { Cancel, Append, Replace };
class frmLoadMode : public QDialog
{
    Q_OBJECT
public:
    explicit frmLoadMode(QWidget *parent = nullptr);
    LoadMode poMode() const;

    QRadioButton *OptLoadMode[2] = {nullptr, nullptr}; // 0 append (preselected), 1 replace
};
LoadMode chooseLoadMode(QWidget *owner);
using LoadModeChooser = std::function<LoadMode()>;
void setLoadModeChooser(LoadModeChooser chooser);

} // namespace orvalis
