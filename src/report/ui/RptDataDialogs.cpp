/*
 * Opens the file and load-mode dialogs the report data commands use. Each dialog sits behind a
 * chooser held in a function-local static; when a chooser is set, it answers instead of the
 * dialog. chooseExportFileToWrite wraps chooseExportFile with a question about overwriting.
 * frmLoadMode and chooseLoadMode turn the user's answer into Append, Replace or Cancel.
 */
#include "report/ui/RptDataDialogs.h"

#include "shell/ui/MessageSink.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace orvalis
{

namespace
{
ExportFileChooser &exportChooser()
{
    // The static is created on first use and lives until the program exits.
    static ExportFileChooser instance;
    return instance;
}
DataFilesChooser &dataChooser()
{
    static DataFilesChooser instance;
    return instance;
}
LoadModeChooser &modeChooser()
{
    static LoadModeChooser instance;
    return instance;
}
} // namespace

QString qtNameFilter(const ExportFilter &filter)
{
    // For example, "CSV(*.csv)" with the pattern "*.csv" is kept as it is, while "CSV" becomes
    // "CSV (*.csv)".
    const QString tail = QLatin1Char('(') + filter.pattern + QLatin1Char(')');
    // Qt takes the patterns from the last parentheses of the text.
    return filter.description.endsWith(tail) ? filter.description
                                             : filter.description + QLatin1Char(' ') + tail;
}

void setExportFileChooser(ExportFileChooser chooser)
{
    exportChooser() = std::move(chooser);
}

ExportFileChoice chooseExportFile(QWidget *owner, const QString &title, const QString &folder,
                                  const QString &fileName, const QList<ExportFilter> &filters)
{
    // A set chooser replaces the whole dialog, including the extension handling below.
    if (exportChooser())
        return exportChooser()(title, folder, fileName, filters);
    QFileDialog dialog(owner, title, folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList names;
    for (const ExportFilter &f : filters)
        names.append(qtNameFilter(f));
    dialog.setNameFilters(names);
    // The first filter is preselected.
    if (!names.isEmpty())
        dialog.selectNameFilter(names.constFirst());
    dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // names is built in the same order as filters, so the index of the chosen text is the index of
    // its filter. A text that is not found gives a choice with ok false.
    const qsizetype index = names.indexOf(dialog.selectedNameFilter());
    if (index < 0)
        return {};
    ExportFileChoice choice;
    choice.ok = true;
    choice.kind = filters.at(index).kind;
    choice.path = withFilterExtension(dialog.selectedFiles().constFirst(), filters.at(index));
    // extensionAdded is true only when withFilterExtension appended a suffix.
    choice.extensionAdded = choice.path != dialog.selectedFiles().constFirst();
    return choice;
}

ExportFileChoice chooseExportFileToWrite(QWidget *owner, const QString &title, const QString &folder,
                                         const QString &fileName, const QList<ExportFilter> &filters)
{
    QString startFolder = folder, startName = fileName;
    for (;;) {
        const ExportFileChoice choice = chooseExportFile(owner, title, startFolder, startName, filters);
        // The loop returns unless an extension was added here, the resulting file exists, and the
        // user declines to replace it. The dialog checked only the name as typed. After a refusal,
        // the dialog reopens at the appended path.
        if (!choice.ok || choice.path.isEmpty() || !choice.extensionAdded ||
            !QFileInfo::exists(choice.path) || confirmReplace(owner, title, choice.path))
            return choice;
        startFolder = QFileInfo(choice.path).absolutePath();
        startName = QFileInfo(choice.path).fileName();
    }
}

QString withFilterExtension(const QString &path, const ExportFilter &filter)
{
    // Any suffix the user typed is kept, even one that does not match the filter.
    if (!QFileInfo(path).suffix().isEmpty())
        return path;
    // For example, "report" with "*.csv" becomes "report.csv".
    return path + filter.pattern.mid(1); // "*.csv" -> ".csv"
}

bool confirmReplace(QWidget *owner, const QString &title, const QString &path)
{
    return showMessage(
               owner, QMessageBox::Question, title,
               QStringLiteral("%1 は既に存在します。\n置き換えますか？").arg(QFileInfo(path).fileName()),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void setDataFilesChooser(DataFilesChooser chooser)
{
    dataChooser() = std::move(chooser);
}

QStringList chooseDataFiles(QWidget *owner, const QString &title, const QString &folder)
{
    if (dataChooser())
        return dataChooser()(title, folder);
    QFileDialog dialog(owner, title, folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // The default suffix is appended to a typed name that has none.
    dialog.setDefaultSuffix(QStringLiteral("orvd"));
    dialog.setNameFilter(qtNameFilter(
        {ExportKind::Orvd, QStringLiteral("レポートデータファイル(*.orvd)"), QStringLiteral("*.orvd")}));
    // A cancelled dialog returns an empty list, on which the caller does nothing.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

frmLoadMode::frmLoadMode(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLoadMode"));
    setWindowTitle(tr("表データファイルの読込"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(tr("表データファイルの読込方法を指定してください。"), this);
    auto *groupLayout = new QVBoxLayout(group);
    OptLoadMode[0] = new QRadioButton(tr("現在の表に追加する"), group);
    OptLoadMode[1] = new QRadioButton(tr("現在の表をクリア後、読込む"), group);
    // Append is checked by default.
    OptLoadMode[0]->setChecked(true);
    groupLayout->addWidget(OptLoadMode[0]);
    groupLayout->addWidget(OptLoadMode[1]);
    layout->addWidget(group);
    layout->addWidget(new QLabel(tr("[OKボタン]を押すと、読込みを開始します。"), this));
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("CmdOK"));
    ok->setDefault(true);
    buttons->addButton(tr("キャンセル"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CmdCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

LoadMode frmLoadMode::poMode() const
{
    // Any ending other than OK, including closing the window, means Cancel.
    if (result() != QDialog::Accepted)
        return LoadMode::Cancel;
    return OptLoadMode[1]->isChecked() ? LoadMode::Replace : LoadMode::Append;
}

void setLoadModeChooser(LoadModeChooser chooser)
{
    modeChooser() = std::move(chooser);
}

LoadMode chooseLoadMode(QWidget *owner)
{
    if (modeChooser())
        return modeChooser()();
    frmLoadMode dialog(owner);
    dialog.adjustSize();
    // Centred on the screen, not on the window.
    if (const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    // poMode reads the result after this modal run.
    dialog.exec();
    return dialog.poMode();
}

} // namespace orvalis
