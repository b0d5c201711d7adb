// The external-view commands of the wizard's first step: new, edit,
// import, rename and delete view files in the definitions folder.
#include "design/ui/FrmTables.h"

#include "definition/DefFileName.h"
#include "design/NewReport.h"
#include "shell/SafeFileWriter.h"
#include "shell/ui/MessageSink.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>

namespace orvalis
{

// With create set, the path stays empty and viewEditor starts a new view; otherwise the current
// list row must be an external view, whose file is found from its shown name with the AZV
// extension. When viewEditor is unset nothing happens, and an empty returned path means nothing
// was saved.
void FrmTables::editView(bool create)
{
    QString path;
    if (!create) {
        if (currentKind() != SourceKind::ExternalView) {
            warn(tr("編集する外部ビューを選択してください。"));
            LstTables->setFocus();
            return;
        }
        path = ResolveFileName(m_defFolder, currentName(), QStringLiteral("AZV"));
    }
    if (!viewEditor)
        return;
    const QString saved = viewEditor(*this, path);
    if (!saved.isEmpty())
        afterViewSaved(QFileInfo(saved).fileName());
}

// Relists the folder, switches to option 2 (外部ビュー) and makes current the external-view row whose
// name matches the saved file's shown name, ignoring case; with no match no row is chosen.
void FrmTables::afterViewSaved(const QString &fileName)
{
    relistFiles();
    chooseOption(2);
    const QString name = ShownFileName(fileName, QStringLiteral("AZV"));
    for (int r = 0; r < LstTables->rowCount(); ++r)
        if (LstTables->item(r, 0)->text() == SourceKind::ExternalView &&
            LstTables->item(r, 1)->text().compare(name, Qt::CaseInsensitive) == 0) {
            LstTables->setCurrentCell(r, 1);
            break;
        }
    // The view may have changed under the same name: list its fields anew.
    m_enteredName.clear();
    m_enteredRow = -1;
}

// Copies the chosen AZV file into the definitions folder under its shown name, then lists and
// selects it.
void FrmTables::importView()
{
    const QString chosen =
        QFileDialog::getOpenFileName(this, tr("ﾌｧｲﾙ名を指定して開く"), m_defFolder,
                                     tr("外部ビューファイル(*.AZV)") + QStringLiteral(" (*.AZV *.azv)"));
    if (chosen.isEmpty())
        return;
    const QString fileName = QFileInfo(chosen).fileName();
    QString name = ShownFileName(fileName, QStringLiteral("AZV"));
    // When the file name yields no shown name, the whole file name is used as the view name.
    if (name.isEmpty())
        name = fileName;
    const QString target = ResolveFileName(m_defFolder, name, QStringLiteral("AZV"));
    // Picking the file already at the target path skips the copy and only relists and selects it.
    if (QFileInfo(chosen).absoluteFilePath() != QFileInfo(target).absoluteFilePath()) {
        // The old view stays whole until the new one is complete.
        QString why;
        QFile source(chosen);
        const bool read = source.open(QIODevice::ReadOnly);
        const QByteArray content = read ? source.readAll() : QByteArray();
        // A failed open or read reports the file's own error; a failed write with no reason gets a
        // generic message.
        if (!read || source.error() != QFileDevice::NoError)
            why = source.errorString();
        else if (!writeFileAtomically(target, content, /*ownerOnly=*/false, &why) && why.isEmpty())
            why = tr("書き込めませんでした。");
        if (!why.isEmpty()) {
            warn(tr("外部ビューを取り込めませんでした。") + QLatin1Char('\n') + target + QLatin1Char('\n') +
                 why);
            return;
        }
    }
    afterViewSaved(QFileInfo(target).fileName());
}

void FrmTables::sourceMenu(const QPoint &pos)
{
    // rowAt gives -1 below the last row; the menu opens only in option 2 and on a row with a name.
    const int row = LstTables->rowAt(pos.y());
    if (m_option != 2 || row < 0 || LstTables->item(row, 1)->text().isEmpty())
        return;
    LstTables->setCurrentCell(row, 1);
    QMenu menu(this);
    QAction *rename = menu.addAction(tr("名前の変更(&N)"));
    menu.addSeparator();
    QAction *remove = menu.addAction(tr("削除(&D)"));
    QAction *chosen = menu.exec(LstTables->viewport()->mapToGlobal(pos));
    if (chosen == rename)
        renameView(row);
    else if (chosen == remove)
        deleteView(row);
}

// Remembers the row and its old name so endRename can undo the shown text and call renameViewTo.
void FrmTables::renameView(int row)
{
    // The name cell's own editor; renameViewTo runs when the edit ends.
    QTableWidgetItem *item = LstTables->item(row, 1);
    m_renameRow = row;
    m_renameOld = item->text();
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    LstTables->editItem(item);
}

void FrmTables::endRename()
{
    if (m_renameRow < 0)
        return;
    QTableWidgetItem *item = LstTables->item(m_renameRow, 1);
    const int row = m_renameRow;
    // Reset before anything else, so a second end of the same edit does nothing.
    m_renameRow = -1;
    if (!item)
        return;
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    const QString typed = item->text();
    // The cell shows the new name only once renameViewTo moves the file and sets the text itself.
    item->setText(m_renameOld); // kept unless the file moves
    renameViewTo(row, typed);
}

bool FrmTables::renameViewTo(int row, const QString &name)
{
    QTableWidgetItem *item = LstTables->item(row, 1);
    const QString old = item->text();
    // An empty name is refused silently; an unchanged name counts as done.
    if (name.isEmpty())
        return false;
    if (name == old)
        return true;
    // The name becomes a file name: no folder separators or dots.
    const QString refusal = CheckTitle(name);
    if (!refusal.isEmpty()) {
        showMessage(this, QMessageBox::Warning, tr("名前の変更"), refusal);
        return false;
    }
    const QString target = ResolveFileName(m_defFolder, name, QStringLiteral("AZV"));
    // Another case of the old name is the same view renamed, not a clash.
    if (QFileInfo::exists(target) && name.compare(old, Qt::CaseInsensitive) != 0) {
        showMessage(this, QMessageBox::Warning, tr("名前の変更"),
                    tr("同名の外部ビューが存在します。") + QLatin1Char('\n') +
                        tr("名前を変えるかまたは、同名ファイルを削除してください。"));
        return false;
    }
    const QString source = ResolveFileName(m_defFolder, old, QStringLiteral("AZV"));
    // The new file keeps the old file's suffix as written, in its own letter case.
    const QString renamed = QDir(m_defFolder).filePath(name + QLatin1Char('.') + QFileInfo(source).suffix());
    if (!QFile::rename(source, renamed)) {
        showMessage(this, QMessageBox::Warning, tr("名前の変更"), tr("名前を変更できませんでした。"));
        return false;
    }
    item->setText(name);
    return true;
}

void FrmTables::deleteView(int row)
{
    const QString name = LstTables->item(row, 1)->text();
    // Cancel is the default button, so Enter alone never deletes.
    if (showMessage(this, QMessageBox::Question, tr("外部ビュー削除の確認"),
                    tr("外部ビュー: ") + name + tr(" を削除しますか？"),
                    QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    const QString path = ResolveFileName(m_defFolder, name, QStringLiteral("AZV"));
    // A file already gone leaves the row in the list without any message.
    if (!QFileInfo::exists(path))
        return;
    if (!QFile::remove(path)) {
        showMessage(this, QMessageBox::Warning, tr("外部ビューの削除"),
                    path + tr("を削除できませんでした。"));
        return;
    }
    LstTables->removeRow(row);
}

} // namespace orvalis
