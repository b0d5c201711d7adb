// The report window's design windows: column settings and condition
// settings, both through one DefinitionEdit of the window's definition.
#include "db/DbSession.h"
#include "definition/ClsDatAnz.h"
#include "design/DefinitionEdit.h"
#include "design/ui/DesignCommands.h"
#include "design/ui/FrmCols.h"
#include "design/ui/FrmSels.h"
#include "report/GridTable.h"
#include "report/ReportRun.h"
#include "report/ui/GridFont.h"
#include "report/ui/RptGrid.h"
#include "report/ui/UJkn.h"
#include "report/ui/UKei.h"
#include "report/ui/USrt.h"
#include "report/ui/frmRpt.h"

namespace orvalis
{

bool frmRpt::runDesigner(const std::function<bool(DefinitionEdit &)> &designer, DefinitionChange change)
{
    DefinitionEdit edit(*m_def);
    if (!designer(edit))
        return false;
    // Every edit of the design windows is a command: none standing, nothing changed.
    if (edit.canUndo())
        markDefinitionChanged(change);
    edit.commitTo(*m_def);
    return true;
}

bool frmRpt::openColumnSettings()
{
    focusSink();
    CondPanel->StoreValues();
    FGrid->copyWidthsToDefinition(true);
    bool deleted = false;
    const bool ok = runDesigner(
        [this, &deleted](DefinitionEdit &edit) {
            FrmCols dialog(edit, CharWidth(), this);
            dialog.exec();
            deleted = dialog.poDltFg;
            return dialog.poCmdOK;
        },
        ColumnsChanged);
    if (!ok)
        return false;
    CondPanel->Build(false);
    TotalsPanel->SetGrid();
    SortPanel->Rebuild();
    if (!FGrid->SetupColumns(deleted))
        showLoadError({});
    if (m_dataLoaded) {
        m_run->refill(*m_def);
        afterFill();
    } else {
        FGrid->relayout();
    }
    return true;
}

bool frmRpt::openConditionSettings()
{
    const bool ok = runDesigner(
        [this](DefinitionEdit &edit) {
            FrmSels dialog(edit, m_session.DbConnected() ? &m_session.connection() : nullptr, this);
            dialog.newLookupWindow = [this, &dialog] { return RunNewReportWizard(&dialog, m_session, 1); };
            dialog.exec();
            return dialog.poCmdOK;
        },
        ConditionsChanged);
    if (ok) {
        // The definition's records are new objects: the other panels bind again.
        TotalsPanel->SetGrid();
        SortPanel->Rebuild();
    }
    return ok;
}

} // namespace orvalis
