/*
 * Implements the cross-tabulation settings window: two axis frames, each with a group chooser and
 * a display-with chooser, plus a numeric value chooser. m_cross mirrors the choosers: each change
 * outside loading rebuilds it through fromChoosers, and storeSetting and runTable rebuild it again
 * before they use it. Saved settings are read and replaced in place in the definition's cross list
 * through the base class's index-based hooks. runTable hands a copy of the setting to a FrmCross
 * result window that lives only for the showResult call.
 */
#include "analysis/ui/FrmAnzC.h"
#include "definition/FieldVocabulary.h"

#include "analysis/AnalysisChecks.h"
#include "analysis/ui/AnzChooser.h"
#include "analysis/ui/FrmCross.h"
#include "definition/ClsDatAnz.h"
#include "shell/ui/MessageSink.h"
#include "shell/ui/ShellDialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>

namespace orvalis
{

FrmAnzC::FrmAnzC(QWidget *parent) : AnalysisSettingsDialog(parent)
{
    setObjectName(QStringLiteral("FrmAnzC"));
    setWindowTitle(tr("クロス集計"));
    QVBoxLayout *layout = mainLayout();

    // Every chooser reports index changes to choiceChanged, which does nothing while loading() is
    // true.
    const auto chooser = [this](const char *name) {
        auto *c = new AnzChooser(this);
        c->setObjectName(QLatin1String(name));
        c->setMinimumWidth(200);
        connect(c, &QComboBox::currentIndexChanged, this, &FrmAnzC::choiceChanged);
        return c;
    };
    // Index 0 is the vertical axis and 1 the horizontal one, matching GrpNam(i) and DspNam(i) in
    // loadSetting and fromChoosers.
    const QString axisTitle[2] = {tr("縦軸"), tr("横軸")};
    const char *grpNames[2] = {"CmbGrp0", "CmbGrp1"};
    const char *dspNames[2] = {"CmbDsp0", "CmbDsp1"};
    for (int i = 0; i < 2; ++i) {
        auto *frame = new QGroupBox(axisTitle[i], this);
        auto *grid = new QGridLayout(frame);
        CmbGrp[size_t(i)] = chooser(grpNames[i]);
        CmbDsp[size_t(i)] = chooser(dspNames[i]);
        grid->addWidget(new QLabel(tr("集計する項目"), frame), 0, 0);
        grid->addWidget(CmbGrp[size_t(i)], 0, 1);
        grid->addWidget(new QLabel(tr("一緒に表示する項目"), frame), 1, 0);
        grid->addWidget(CmbDsp[size_t(i)], 1, 1);
        layout->addWidget(frame);
    }
    auto *valueFrame = new QGroupBox(tr("集計値"), this);
    auto *valueRow = new QHBoxLayout(valueFrame);
    valueRow->addWidget(new QLabel(tr("集計する値"), valueFrame));
    CmbVal = chooser("CmbVal");
    valueRow->addWidget(CmbVal, 1);
    layout->addWidget(valueFrame);

    addButtons();
    showResult = [](FrmCross &result) { result.exec(); };
    PressKeyInFields(this);
}

FrmAnzC::~FrmAnzC() = default;

int FrmAnzC::savedCount() const
{
    return piDatAnz->CrsCount();
}

QString FrmAnzC::savedName(int index) const
{
    return piDatAnz->CrsInfo(index)->CrsLstNam;
}

void FrmAnzC::storeSetting(int index, const QString &name)
{
    // The choosers are read again first, so the stored record matches what is shown. The copy
    // takes the new name while m_cross keeps its own.
    fromChoosers();
    ClsCross record = m_cross;
    record.CrsLstNam = name;
    if (index > 0)
        *piDatAnz->CrsInfo(index) = record;
    else
        piDatAnz->AddCrsInfo(0, record);
}

void FrmAnzC::removeSetting(int index)
{
    piDatAnz->RmvCrsInfo(index);
}

void FrmAnzC::fillChoosers()
{
    const ClsDatAnz &def = *piDatAnz;
    const auto shown = shownColumn();
    for (int i = 0; i < 2; ++i) {
        // Group choosers have no "(なし)" and start unchosen, display-with choosers start on "(なし)",
        // and the value chooser offers numeric columns only.
        CmbGrp[size_t(i)]->fill(def, false, shown);
        CmbDsp[size_t(i)]->fill(def, true, shown);
    }
    CmbVal->fill(def, false, numericColumn());
    m_cross.Inz();
}

bool FrmAnzC::runnable() const
{
    return CmbGrp[0]->columnIndex() > 0 && CmbGrp[1]->columnIndex() > 0 && CmbVal->columnIndex() > 0;
}

void FrmAnzC::loadSetting(int index)
{
    if (!piDatAnz)
        return;
    CmbName->setCurrentIndex(index);
    QString problem;
    // For "(新規)" (index 0) the choosers keep their current choices.
    if (index >= 1 && index <= piDatAnz->CrsCount()) {
        const ClsCross saved = *piDatAnz->CrsInfo(index);
        // The problem text comes from the saved record, but it is shown only after the choosers
        // are set, so the window already shows what could be found.
        problem = crossSettingProblem(*piDatAnz, saved, true);
        // A column the report no longer has stays unchosen, never replaced
        // by another one.
        setLoading(true);
        for (int i = 0; i < 2; ++i) {
            CmbGrp[size_t(i)]->setCurrentIndex(-1);
            CmbDsp[size_t(i)]->setCurrentIndex(0);
        }
        CmbVal->setCurrentIndex(-1);
        for (int i = 0; i < 2; ++i) {
            CmbGrp[size_t(i)]->selectKey(*piDatAnz, saved.GrpTbl(i), saved.GrpNam(i));
            CmbDsp[size_t(i)]->selectKey(*piDatAnz, saved.DspTbl(i), saved.DspNam(i));
        }
        CmbVal->selectKey(*piDatAnz, saved.ValTbl, saved.ValNam);
        setLoading(false);
        // m_cross is rebuilt from what the choosers found, so a missing column stays empty. The
        // saved name and format string then replace what fromChoosers took from the columns.
        fromChoosers();
        m_cross.CrsLstNam = saved.CrsLstNam;
        m_cross.ValFmtStr = saved.ValFmtStr;
    }
    updateButtons();
    if (!problem.isEmpty())
        showMessage(this, QMessageBox::Warning, windowTitle(), problem);
}

void FrmAnzC::choiceChanged()
{
    if (loading())
        return;
    fromChoosers();
    updateButtons();
}

void FrmAnzC::fromChoosers()
{
    if (!piDatAnz)
        return;
    // Inz clears the whole setting, so the name is kept across it.
    const QString name = m_cross.CrsLstNam;
    m_cross.Inz();
    m_cross.CrsLstNam = name;
    const auto take = [this](AnzChooser *c, QString &nam, QString &tbl) { return takeColumn(c, nam, tbl); };
    for (int i = 0; i < 2; ++i) {
        take(CmbGrp[size_t(i)], m_cross.GrpNam(i), m_cross.GrpTbl(i));
        take(CmbDsp[size_t(i)], m_cross.DspNam(i), m_cross.DspTbl(i));
    }
    // The format string comes from the chosen value column; with no value column it stays as Inz
    // left it.
    if (const auto value = take(CmbVal, m_cross.ValNam, m_cross.ValTbl))
        m_cross.ValFmtStr = value->FormatString;
}

void FrmAnzC::runTable()
{
    // The enabled state stands in for runnable(), so a run with too few columns chosen does
    // nothing.
    if (!piDatAnz || !piGrid || !CmdRun->isEnabled())
        return;
    fromChoosers();
    // Cleared after fromChoosers set it, so the result window receives no value format string.
    m_cross.ValFmtStr.clear();
    // Created on the stack with this window as parent. The default showResult runs it modally, and
    // it is destroyed when showResult returns.
    FrmCross result(this);
    const int selected = CmbName->currentIndex();
    // A saved setting's name titles the result; a new setting uses the definition's title.
    result.piTitle = selected > 0 ? CmbName->currentText() : piDatAnz->Title;
    result.piDatAnz = piDatAnz;
    result.piCross = m_cross;
    result.piGrid = piGrid;
    result.piPrinterAvailable = piPrinterAvailable;
    result.piCapped = piCapped;
    result.piStatus = piStatus;
    showResult(result);
}

} // namespace orvalis
