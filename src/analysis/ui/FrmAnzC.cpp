#include "analysis/ui/FrmAnzC.h"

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

FrmAnzC::FrmAnzC(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAnzC"));
    setWindowTitle(tr("クロス集計"));
    setModal(false);
    auto *layout = new QVBoxLayout(this);

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(tr("集計名"), this));
    CmbName = new QComboBox(this);
    CmbName->setObjectName(QStringLiteral("CmbName"));
    CmbName->setMinimumWidth(240);
    nameRow->addWidget(CmbName, 1);
    CmdDel = new QPushButton(tr("削除"), this);
    CmdDel->setObjectName(QStringLiteral("CmdDel"));
    CmdDel->setAutoDefault(false);
    nameRow->addWidget(CmdDel);
    layout->addLayout(nameRow);

    const auto chooser = [this](const char *name) {
        auto *c = new AnzChooser(this);
        c->setObjectName(QLatin1String(name));
        c->setMinimumWidth(200);
        connect(c, &QComboBox::currentIndexChanged, this, &FrmAnzC::choiceChanged);
        return c;
    };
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

    auto *buttons = new QHBoxLayout;
    CmdSave = new QPushButton(tr("保存"), this);
    CmdSave->setObjectName(QStringLiteral("CmdSave"));
    CmdRun = new QPushButton(tr("集計開始"), this);
    CmdRun->setObjectName(QStringLiteral("CmdRun"));
    CmdClose = new QPushButton(tr("閉じる"), this);
    CmdClose->setObjectName(QStringLiteral("CmdClose"));
    for (QPushButton *b : {CmdSave, CmdRun, CmdClose}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->insertStretch(0);
    layout->addLayout(buttons);

    connect(CmbName, &QComboBox::activated, this, [this](int item) { loadSetting(item); });
    connect(CmdDel, &QPushButton::clicked, this, &FrmAnzC::remove);
    connect(CmdSave, &QPushButton::clicked, this, &FrmAnzC::save);
    connect(CmdRun, &QPushButton::clicked, this, &FrmAnzC::runTable);
    connect(CmdClose, &QPushButton::clicked, this, &QDialog::close);
    showResult = [](FrmCross &result) { result.exec(); };
    PressKeyInFields(this);
}

FrmAnzC::~FrmAnzC() = default;

void FrmAnzC::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_filled) {
        m_filled = true;
        fill(true);
    }
}

void FrmAnzC::fill(bool first)
{
    if (!piDatAnz)
        return;
    const ClsDatAnz &def = *piDatAnz;
    m_loading = true;
    const auto shown = [&def](int i) { return def.ColInfo(i)->Visible != 2; };
    const auto numeric = [&def](int i) { return isAnalysisValueType(def.ColInfo(i)->FldType); };
    for (int i = 0; i < 2; ++i) {
        CmbGrp[size_t(i)]->fill(def, false, shown);
        CmbDsp[size_t(i)]->fill(def, true, shown);
    }
    CmbVal->fill(def, false, numeric);
    CmbName->clear();
    CmbName->addItem(tr("(新規)"));
    for (int i = 1; i <= def.CrsCount(); ++i)
        CmbName->addItem(def.CrsInfo(i)->CrsLstNam);
    m_cross.Inz();
    m_loading = false;
    updateButtons();
    if (first) {
        CmbName->setCurrentIndex(def.CrsCount() > 0 ? 1 : 0);
        if (def.CrsCount() > 0)
            loadSetting(1);
    }
    updateButtons();
}

void FrmAnzC::loadSetting(int index)
{
    if (!piDatAnz)
        return;
    CmbName->setCurrentIndex(index);
    if (index >= 1 && index <= piDatAnz->CrsCount()) {
        const ClsCross saved = *piDatAnz->CrsInfo(index);
        m_loading = true;
        for (int i = 0; i < 2; ++i) {
            CmbGrp[size_t(i)]->setCurrentIndex(0);
            CmbDsp[size_t(i)]->setCurrentIndex(0);
        }
        CmbVal->setCurrentIndex(0);
        for (int i = 0; i < 2; ++i) {
            CmbGrp[size_t(i)]->selectKey(*piDatAnz, saved.GrpTbl(i), saved.GrpNam(i));
            CmbDsp[size_t(i)]->selectKey(*piDatAnz, saved.DspTbl(i), saved.DspNam(i));
        }
        CmbVal->selectKey(*piDatAnz, saved.ValTbl, saved.ValNam);
        m_loading = false;
        fromChoosers();
        m_cross.CrsLstNam = saved.CrsLstNam;
        m_cross.ValFmtStr = saved.ValFmtStr;
    }
    updateButtons();
}

void FrmAnzC::choiceChanged()
{
    if (m_loading)
        return;
    fromChoosers();
    updateButtons();
}

void FrmAnzC::fromChoosers()
{
    if (!piDatAnz)
        return;
    const QString name = m_cross.CrsLstNam;
    m_cross.Inz();
    m_cross.CrsLstNam = name;
    const auto take = [this](AnzChooser *c, QString &nam, QString &tbl) {
        const int index = c->columnIndex();
        if (index < 1)
            return std::shared_ptr<ClsDatAnzCol>();
        auto col = piDatAnz->ColInfo(index);
        nam = col->SrcName;
        tbl = col->TblName;
        return col;
    };
    for (int i = 0; i < 2; ++i) {
        take(CmbGrp[size_t(i)], m_cross.GrpNam(i), m_cross.GrpTbl(i));
        take(CmbDsp[size_t(i)], m_cross.DspNam(i), m_cross.DspTbl(i));
    }
    if (const auto value = take(CmbVal, m_cross.ValNam, m_cross.ValTbl))
        m_cross.ValFmtStr = value->FormatString;
}

void FrmAnzC::updateButtons()
{
    CmdRun->setEnabled(CmbGrp[0]->columnIndex() > 0 && CmbGrp[1]->columnIndex() > 0 &&
                       CmbVal->columnIndex() > 0);
    CmdDel->setEnabled(CmbName->currentIndex() > 0);
}

void FrmAnzC::save()
{
    if (!piDatAnz)
        return;
    const int selected = CmbName->currentIndex();
    const std::optional<QString> name = askName(this, selected > 0 ? CmbName->currentText() : QString());
    if (!name)
        return;
    fromChoosers();
    ClsCross record = m_cross;
    record.CrsLstNam = *name;
    if (selected > 0 && selected <= piDatAnz->CrsCount())
        *piDatAnz->CrsInfo(selected) = record;
    else
        piDatAnz->AddCrsInfo(0, record);
    fill(false);
    loadSetting(CmbName->count() - 1);
}

void FrmAnzC::remove()
{
    if (!piDatAnz)
        return;
    const int selected = CmbName->currentIndex();
    if (selected < 1 || selected > piDatAnz->CrsCount())
        return;
    const QMessageBox::StandardButton answer = showMessage(
        this, QMessageBox::Question, windowTitle(), CmbName->currentText() + tr(" を削除しますか？"),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return;
    piDatAnz->RmvCrsInfo(selected);
    fill(false);
    CmbName->setCurrentIndex(0);
    updateButtons();
}

void FrmAnzC::runTable()
{
    if (!piDatAnz || !piGrid || !CmdRun->isEnabled())
        return;
    fromChoosers();
    m_cross.ValFmtStr.clear();
    FrmCross result(this);
    const int selected = CmbName->currentIndex();
    result.piTitle = selected > 0 ? CmbName->currentText() : piDatAnz->Title;
    result.piDatAnz = piDatAnz;
    result.piCross = m_cross;
    result.piGrid = piGrid;
    result.piPrinterAvailable = piPrinterAvailable;
    result.piStatus = piStatus;
    showResult(result);
}

} // namespace orvalis
