/*
 * Runs two design commands as modal dialogs. RunNewReportWizard opens FrmTables over the session's
 * connection and gives it a view editor that opens FrmTblLinks and returns that dialog's
 * pRtnPathFile. It returns the wizard's poFileName only when poUnLoadMode is 1. RunSaveLayout lets
 * FrmSave write the chosen path, title and description into the definition, then calls Save and
 * puts the earlier values back if the save fails.
 */
#include "design/ui/DesignCommands.h"

#include "db/DbSession.h"
#include "definition/ClsDatAnz.h"
#include "definition/DefFolder.h"
#include "design/ui/FrmSave.h"
#include "design/ui/FrmTables.h"
#include "design/ui/FrmTblLinks.h"
#include "report/GridFont.h"
#include "shell/AppHome.h"
#include "shell/ui/MessageSink.h"

namespace orvalis
{

QString RunNewReportWizard(QWidget *parent, DbSession &session, int execMode)
{
    const QString defFolder = definitionFolder();
    FrmTables wizard(session.connection(), defFolder, appHome(), CharWidth(), execMode, parent);
    // Holds the session by reference; the wizard that owns this lambda is a local of this call.
    wizard.viewEditor = [&session, defFolder](FrmTables &owner, const QString &viewPath) {
        FrmTblLinks editor(owner, viewPath, session.connection().kind(), defFolder, &owner);
        editor.exec();
        return editor.pRtnPathFile;
    };
    wizard.exec();
    return wizard.poUnLoadMode == 1 ? wizard.poFileName : QString();
}

bool RunSaveLayout(QWidget *parent, const QString &caption, ClsDatAnz &def)
{
    if (def.Title.isEmpty()) {
        showMessage(parent, QMessageBox::Warning, caption, QStringLiteral("保存するレポートがありません。"));
        return false;
    }
    // Kept before the dialog, which overwrites all three when 保存 ends it.
    const QString fileName = def.FileName;
    const QString title = def.Title;
    const QString description = def.Description;
    FrmSave dialog(def, definitionFolder(), parent);
    dialog.exec();
    if (dialog.poUnLoadMode != 1) {
        def.FileName = fileName;
        return false;
    }
    const DefSaveResult saved = def.Save();
    if (!saved) {
        // The window must not point at a file that was never written.
        def.FileName = fileName;
        def.Title = title;
        def.Description = description;
        showMessage(parent, QMessageBox::Critical, saved.title.isEmpty() ? caption : saved.title,
                    saved.message);
        return false;
    }
    showMessage(parent, QMessageBox::Information, caption, def.Title + QStringLiteral(" 保存しました。"));
    return true;
}

} // namespace orvalis
