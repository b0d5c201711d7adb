/*
 * Implements the ranking settings window: one group chooser, two display-with choosers, three
 * value choosers, and a rank-column chooser with an order, an output count and an "others" option.
 * Each control's handler keeps m_rank current instead of rebuilding it on demand, so storeSetting
 * copies it as it stands. Whenever the chosen columns change, rebuildRankChooser lists only those
 * columns and keeps the rank column if it is still among them. runTable hands m_rank to a
 * non-modal FrmGraph that is created once and reused by later runs.
 */
#include "analysis/ui/FrmAnzR.h"
#include "definition/FieldVocabulary.h"

#include "analysis/AnalysisChecks.h"
#include "analysis/AnalysisValues.h"
#include "analysis/RankingTable.h"
#include "analysis/ui/AnzChooser.h"
#include "analysis/ui/FrmGraph.h"
#include "definition/ClsDatAnz.h"
#include "query/MdlNumber.h"
#include "shell/ui/MessageSink.h"
#include "shell/ui/ShellDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace orvalis
{

namespace
{
ClsRanking freshRanking()
{
    ClsRanking r;
    // The slot counts match the window's choosers and are set before Inz is called.
    r.GrpCntMax = 1;
    r.DspCntMax = 2;
    r.ValCntMax = 3;
    r.Inz();
    return r;
}

QString keyOf(const QString &tbl, const QString &nam)
{
    // Builds the same "table.source" key that ColInfo looks columns up by.
    return tbl + QLatin1Char('.') + nam;
}
} // namespace

FrmAnzR::FrmAnzR(QWidget *parent) : AnalysisSettingsDialog(parent), m_rank(freshRanking())
{
    setObjectName(QStringLiteral("FrmAnzR"));
    setWindowTitle(tr("ランキング"));
    QVBoxLayout *layout = mainLayout();

    const auto chooser = [this](const QString &name) {
        auto *c = new AnzChooser(this);
        c->setObjectName(name);
        c->setMinimumWidth(200);
        connect(c, &QComboBox::currentIndexChanged, this, &FrmAnzR::choiceChanged);
        return c;
    };
    auto *groupFrame = new QGroupBox(tr("集計グループ（ここに設定する項目毎に集計します）"), this);
    auto *groupGrid = new QGridLayout(groupFrame);
    CmbGrp = chooser(QStringLiteral("CmbGrp"));
    groupGrid->addWidget(new QLabel(tr("グループ"), groupFrame), 0, 0);
    groupGrid->addWidget(CmbGrp, 0, 1);
    groupGrid->addWidget(new QLabel(tr("一緒に表示する項目"), groupFrame), 1, 0);
    for (int i = 0; i < 2; ++i) {
        CmbDsp[size_t(i)] = chooser(QStringLiteral("CmbDsp%1").arg(i + 1));
        groupGrid->addWidget(CmbDsp[size_t(i)], 1 + i, 1);
    }
    layout->addWidget(groupFrame);

    auto *valueFrame = new QGroupBox(tr("集計する項目（ここで設定する項目を集計します）"), this);
    auto *valueGrid = new QGridLayout(valueFrame);
    const QString digits[3] = {tr("１"), tr("２"), tr("３")};
    for (int i = 0; i < 3; ++i) {
        CmbVal[size_t(i)] = chooser(QStringLiteral("CmbVal%1").arg(i + 1));
        valueGrid->addWidget(new QLabel(digits[i], valueFrame), i, 0);
        valueGrid->addWidget(CmbVal[size_t(i)], i, 1);
    }
    layout->addWidget(valueFrame);

    auto *actFrame = new QGroupBox(tr("動作設定"), this);
    auto *actGrid = new QGridLayout(actFrame);
    CmbRank = new QComboBox(actFrame);
    CmbRank->setObjectName(QStringLiteral("CmbRank"));
    CmbRank->setMinimumWidth(200);
    CmbOrder = new QComboBox(actFrame);
    CmbOrder->setObjectName(QStringLiteral("CmbOrder"));
    CmbOrder->addItems({tr("昇順"), tr("降順")});
    actGrid->addWidget(new QLabel(tr("並び替え"), actFrame), 0, 0);
    actGrid->addWidget(CmbRank, 0, 1);
    actGrid->addWidget(CmbOrder, 0, 2);
    TxtCnt = new QLineEdit(actFrame);
    TxtCnt->setObjectName(QStringLiteral("TxtCnt"));
    TxtCnt->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]{0,9}")), TxtCnt));
    TxtCnt->setMaximumWidth(80);
    actGrid->addWidget(new QLabel(tr("出力件数"), actFrame), 1, 0);
    actGrid->addWidget(TxtCnt, 1, 1, Qt::AlignLeft);
    ChkOthers = new QCheckBox(tr("ランキング外は、その他として合計する。"), actFrame);
    ChkOthers->setObjectName(QStringLiteral("ChkOthers"));
    actGrid->addWidget(ChkOthers, 2, 0, 1, 3);
    layout->addWidget(actFrame);

    addButtons();
    // Connected after addButtons. The CmbRank and CmbOrder handlers ignore changes made while
    // loading, but the count and "others" handlers always write m_rank.
    connect(CmbRank, &QComboBox::currentIndexChanged, this, &FrmAnzR::rankChosen);
    connect(CmbOrder, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!loading())
            m_rank.RankDescending = i == 1;
    });
    connect(ChkOthers, &QCheckBox::toggled, this, [this](bool on) { m_rank.RankOthers = on; });
    connect(TxtCnt, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The parsed value divided by 10000 is clamped to 0 through 0x7fffffff, so the cast to
        // qint32 cannot wrap.
        m_rank.RankCnt = qint32(std::clamp<qint64>(ValCur(text).scaled / 10000, 0, 0x7fffffff));
    });
    PressKeyInFields(this);
}

FrmAnzR::~FrmAnzR() = default;

void FrmAnzR::resetChoosers()
{
    // Index 0 is the first column for CmbGrp, which has no "(なし)", and "(なし)" for the other
    // choosers.
    CmbGrp->setCurrentIndex(0);
    for (AnzChooser *c : CmbDsp)
        c->setCurrentIndex(0);
    for (AnzChooser *c : CmbVal)
        c->setCurrentIndex(0);
}

int FrmAnzR::savedCount() const
{
    return piDatAnz->RnkCount();
}

QString FrmAnzR::savedName(int index) const
{
    return piDatAnz->RnkInfo(index)->RankLstNam;
}

void FrmAnzR::storeSetting(int index, const QString &name)
{
    // There is no fromChoosers call here, because the handlers already keep m_rank in step with
    // the controls.
    ClsRanking record = m_rank;
    record.RankLstNam = name;
    if (index > 0)
        *piDatAnz->RnkInfo(index) = record;
    else
        piDatAnz->AddRnkInfo(0, record);
}

void FrmAnzR::removeSetting(int index)
{
    piDatAnz->RmvRnkInfo(index);
}

void FrmAnzR::fillChoosers()
{
    const ClsDatAnz &def = *piDatAnz;
    const auto shown = shownColumn();
    const auto numeric = numericColumn();
    CmbGrp->fill(def, false, shown);
    for (AnzChooser *c : CmbDsp)
        c->fill(def, true, shown);
    // Value choosers list numeric columns and offer "(なし)", so only the group column is required.
    for (AnzChooser *c : CmbVal)
        c->fill(def, true, numeric);
    CmbRank->clear();
    // This runs while loading() is true, so the order handler does not write. The clear and
    // uncheck do write, but freshRanking then replaces the whole record and only the name is kept.
    CmbOrder->setCurrentIndex(1);
    TxtCnt->clear();
    ChkOthers->setChecked(false);
    const QString name = m_rank.RankLstNam;
    m_rank = freshRanking();
    m_rank.RankLstNam = name;
}

bool FrmAnzR::runnable() const
{
    return CmbGrp->columnIndex() > 0;
}

void FrmAnzR::loadSetting(int index)
{
    if (!piDatAnz)
        return;
    CmbName->setCurrentIndex(index);
    QString problem;
    if (index >= 1 && index <= piDatAnz->RnkCount()) {
        // Only a copy is normalised, so the stored record is left unchanged; the problem text is
        // taken from the record as saved.
        ClsRanking saved = *piDatAnz->RnkInfo(index);
        problem = rankingSettingProblem(*piDatAnz, saved, true);
        saved.NormaliseSlots();
        setLoading(true);
        resetChoosers();
        // A group column the report no longer has stays unchosen.
        CmbGrp->setCurrentIndex(-1);
        CmbGrp->selectKey(*piDatAnz, saved.GrpNamTbl(1), saved.GrpNam(1));
        for (int i = 0; i < 2; ++i)
            CmbDsp[size_t(i)]->selectKey(*piDatAnz, saved.DspNamTbl(i + 1), saved.DspNam(i + 1));
        for (int i = 0; i < 3; ++i)
            CmbVal[size_t(i)]->selectKey(*piDatAnz, saved.ValNamTbl(i + 1), saved.ValNam(i + 1));
        setLoading(false);
        // fromChoosers sets neither value types nor the rank column, so these are copied from the
        // saved record afterwards.
        fromChoosers();
        for (int i = 1; i <= 3; ++i)
            m_rank.ValTyp(i) = saved.ValTyp(i);
        m_rank.RankLstNam = saved.RankLstNam;
        m_rank.RankFldNam = saved.RankFldNam;
        m_rank.RankFldNamTbl = saved.RankFldNamTbl;
        // Re-selects the saved rank column only if it is still among the chosen columns; otherwise
        // the rank column is cleared.
        rebuildRankChooser();
        m_rank.RankDescending = saved.RankDescending;
        CmbOrder->setCurrentIndex(saved.RankDescending ? 1 : 0);
        // setText runs the count handler, then the next line sets the count directly. A saved
        // count of 0 or below becomes an empty field and 0.
        TxtCnt->setText(saved.RankCnt > 0 ? QString::number(saved.RankCnt) : QString());
        m_rank.RankCnt = std::max(saved.RankCnt, 0);
        ChkOthers->setChecked(saved.RankOthers);
        m_rank.RankOthers = saved.RankOthers;
    }
    updateButtons();
    if (!problem.isEmpty())
        showMessage(this, QMessageBox::Warning, windowTitle(), problem);
}

void FrmAnzR::choiceChanged()
{
    if (loading())
        return;
    fromChoosers();
    // The rank list must follow the chosen columns, so it is rebuilt on every change.
    rebuildRankChooser();
    updateButtons();
}

void FrmAnzR::fromChoosers()
{
    if (!piDatAnz)
        return;
    const auto take = [this](AnzChooser *c, QString &nam, QString &tbl) { return takeColumn(c, nam, tbl); };
    // Each slot is overwritten, so a chooser on "(なし)" clears its names. The record is not reset
    // as the cross window's is, so value types and rank settings survive.
    take(CmbGrp, m_rank.GrpNam(1), m_rank.GrpNamTbl(1));
    for (int i = 0; i < 2; ++i)
        take(CmbDsp[size_t(i)], m_rank.DspNam(i + 1), m_rank.DspNamTbl(i + 1));
    for (int i = 0; i < 3; ++i) {
        const auto col = take(CmbVal[size_t(i)], m_rank.ValNam(i + 1), m_rank.ValNamTbl(i + 1));
        m_rank.ValFmtStr(i + 1) = col ? col->FormatString : QString();
    }
}

// The group column, the display-with columns and the value columns that
// are set; the entry whose key is the rank column's whole key is selected
// again (with no rank column, the last entry).
void FrmAnzR::rebuildRankChooser()
{
    if (!piDatAnz)
        return;
    const QString wanted = keyOf(m_rank.RankFldNamTbl, m_rank.RankFldNam);
    const bool none = m_rank.RankFldNam.isEmpty();
    // loading() keeps rankChosen and the order handler out while the list is refilled.
    setLoading(true);
    CmbRank->clear();
    const auto add = [this](const QString &tbl, const QString &nam, int kind) {
        const auto col = piDatAnz->ColInfo(keyOf(tbl, nam));
        // Empty slots and columns the definition no longer has are left out.
        if (!col || nam.isEmpty())
            return;
        // Item data holds table, name and kind: -1 for group and display columns, and the value
        // type for value columns, whose names also gain that type's kind name.
        CmbRank->addItem(analysisColumnName(*col) + (kind >= 0 ? rankValueKindName(kind) : QString()),
                         QVariantList{tbl, nam, kind});
    };
    add(m_rank.GrpNamTbl(1), m_rank.GrpNam(1), -1);
    for (int i = 1; i <= 2; ++i)
        add(m_rank.DspNamTbl(i), m_rank.DspNam(i), -1);
    for (int i = 1; i <= 3; ++i)
        add(m_rank.ValNamTbl(i), m_rank.ValNam(i), m_rank.ValTyp(i));
    int match = -1;
    // The last matching entry wins, compared without regard to case. Example: with group T.A,
    // value 1 T.B and rank key t.b, the entries are A and B and match is 1. With no rank column
    // every entry matches, so the last one is chosen.
    for (int i = 0; i < CmbRank->count(); ++i) {
        const QVariantList d = CmbRank->itemData(i).toList();
        if (none || keyOf(d[0].toString(), d[1].toString()).compare(wanted, Qt::CaseInsensitive) == 0)
            match = i;
    }
    CmbRank->setCurrentIndex(match);
    setLoading(false);
    if (match < 0) {
        m_rank.RankFldNam.clear();
        m_rank.RankFldNamTbl.clear();
        m_rank.RankValTyp = -1;
    } else {
        // Loading is off again, so this reads the selected entry's table, name and kind back into
        // m_rank.
        rankChosen();
    }
    CmbOrder->setCurrentIndex(m_rank.RankDescending ? 1 : 0);
}

void FrmAnzR::rankChosen()
{
    // Ignored while the list is refilled or empty; rebuildRankChooser calls it explicitly
    // afterwards.
    if (loading() || CmbRank->currentIndex() < 0)
        return;
    const QVariantList d = CmbRank->currentData().toList();
    m_rank.RankFldNamTbl = d[0].toString();
    m_rank.RankFldNam = d[1].toString();
    m_rank.RankValTyp = qint16(d[2].toInt());
}

// Opens the result window, or rebuilds the open one from the current
// choices (it would otherwise keep showing an older setting).
void FrmAnzR::runTable()
{
    if (!piDatAnz || !piGrid || !CmdRun->isEnabled())
        return;
    if (!m_result) {
        // Parented to the report window when there is one. The Window flag makes it a separate
        // top-level window, and it is deleted when it is closed.
        m_result = new FrmGraph(parentWidget() ? parentWidget() : this);
        m_result->setWindowFlag(Qt::Window);
        m_result->setAttribute(Qt::WA_DeleteOnClose);
    }
    // A second run while the open window is still building is ignored.
    if (m_result->building())
        return;
    m_result->piDatAnz = piDatAnz;
    m_result->piGrid = piGrid;
    m_result->piRanking = m_rank;
    m_result->piPrinterAvailable = piPrinterAvailable;
    m_result->piCapped = piCapped;
    m_result->show();
    m_result->raise();
    m_result->activateWindow();
    // Built with the window on screen; either window may be closed before
    // the build ends (the report replacing its rows).
    const QPointer<FrmGraph> result = m_result;
    result->build();
}

} // namespace orvalis
