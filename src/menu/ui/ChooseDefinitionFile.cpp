/*
 * Lets the user pick one existing definition file, returning its name and full path with ok set. A
 * chooser stored through setDefinitionFileChooser answers in place of the dialog while it is set.
 */
#include "menu/ui/ChooseDefinitionFile.h"

#include <QFileDialog>
#include <QFileInfo>

namespace orvalis
{

namespace
{
// A function-local static, built on first use and shared by both functions below.
std::function<ChosenDefinitionFile(const QString &)> &chooser()
{
    static std::function<ChosenDefinitionFile(const QString &)> instance;
    return instance;
}
} // namespace

void setDefinitionFileChooser(std::function<ChosenDefinitionFile(const QString &folder)> c)
{
    chooser() = std::move(c);
}

ChosenDefinitionFile ChooseDefinitionFile(QWidget *owner, const QString &definitionsFolder)
{
    // An empty std::function tests false, so clearing the chooser brings the dialog back.
    if (chooser())
        return chooser()(definitionsFolder);
    QFileDialog dialog(owner, QStringLiteral("ﾌｧｲﾙ名を指定して開く"), definitionsFolder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::ReadOnly, false);
    // Qt matches the patterns without regard to letter case.
    dialog.setNameFilters({QStringLiteral("レポート定義ファイル(*.AZD)"),
                           QStringLiteral("検索ウィンドウファイル(*.AZW)"),
                           QStringLiteral("公開レイアウトファイル(*.AZR)")});
    // The report definition filter is chosen first.
    dialog.selectNameFilter(dialog.nameFilters().constFirst());
    // Cancelling, or accepting with nothing selected, returns the default with ok false.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QFileInfo file(dialog.selectedFiles().constFirst());
    // A path that is not an existing regular file, such as a folder, is also refused.
    if (!file.isFile())
        return {};
    return {true, file.fileName(), file.absoluteFilePath()};
}

} // namespace orvalis
