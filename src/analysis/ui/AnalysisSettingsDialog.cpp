/*
 * Builds the name row and the button row shared by the cross-tabulation and ranking settings
 * windows, and drives the saved-setting list through the subclass's hooks. The name list's item
 * index equals the saved setting's 1-based index, with item 0 for a new setting, so one number
 * passes between the combo box, savedName, loadSetting, storeSetting and removeSetting. fill, save
 * and remove refill the list after every change. m_loading is raised while the subclass refills
 * its choosers so that its change handlers can ignore that refill.
 */
#include "analysis/ui/AnalysisSettingsDialog.h"

#include "analysis/ui/AnzChooser.h"
#include "definition/ClsDatAnz.h"
#include "definition/FieldVocabulary.h"
#include "shell/ui/MessageSink.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvalis
{

AnalysisSettingsDialog::AnalysisSettingsDialog(QWidget *parent) : QDialog(parent)
{
    setModal(false);
    m_layout = new QVBoxLayout(this);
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
    m_layout->addLayout(nameRow);
    // activated fires only on a user choice, so the setCurrentIndex calls in fill, loadSetting and
    // remove do not load a setting a second time.
    connect(CmbName, &QComboBox::activated, this, [this](int item) { loadSetting(item); });
    connect(CmdDel, &QPushButton::clicked, this, &AnalysisSettingsDialog::remove);
}

void AnalysisSettingsDialog::addButtons()
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    CmdSave = new QPushButton(tr("保存"), this);
    CmdSave->setObjectName(QStringLiteral("CmdSave"));
    CmdRun = new QPushButton(tr("集計開始"), this);
    CmdRun->setObjectName(QStringLiteral("CmdRun"));
    CmdClose = new QPushButton(tr("閉じる"), this);
    CmdClose->setObjectName(QStringLiteral("CmdClose"));
    for (QPushButton *b : {CmdSave, CmdRun, CmdClose}) {
        // With auto-default off, pressing Enter in a field does not press one of these buttons.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    m_layout->addLayout(buttons);
    connect(CmdSave, &QPushButton::clicked, this, &AnalysisSettingsDialog::save);
    connect(CmdRun, &QPushButton::clicked, this, [this] { runTable(); });
    connect(CmdClose, &QPushButton::clicked, this, &QDialog::close);
}

void AnalysisSettingsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_filled) {
        // Set before fill, so later showings keep the current choices instead of refilling.
        m_filled = true;
        fill(true);
    }
}

void AnalysisSettingsDialog::fill(bool first)
{
    if (!piDatAnz)
        return;
    m_loading = true;
    fillChoosers();
    CmbName->clear();
    CmbName->addItem(tr("(新規)"));
    // Item i is saved setting i: with two saved settings the list is "(新規)", name 1, name 2.
    const int count = savedCount();
    for (int i = 1; i <= count; ++i)
        CmbName->addItem(savedName(i));
    m_loading = false;
    updateButtons();
    // Only the first showing picks a setting. A refill from save or remove leaves item 0 current,
    // because the first addItem after clear makes it current.
    if (first) {
        CmbName->setCurrentIndex(count > 0 ? 1 : 0);
        if (count > 0)
            loadSetting(1);
    }
    updateButtons();
}

void AnalysisSettingsDialog::updateButtons()
{
    // CmdRun exists only once the subclass has called addButtons.
    if (CmdRun)
        CmdRun->setEnabled(runnable());
    CmdDel->setEnabled(CmbName->currentIndex() > 0);
}

std::function<bool(int)> AnalysisSettingsDialog::shownColumn() const
{
    const ClsDatAnz *def = piDatAnz;
    // The lambda keeps the definition pointer taken now and accepts columns whose Visible is not
    // 2.
    return [def](int i) { return def->ColInfo(i)->Visible != 2; };
}

std::function<bool(int)> AnalysisSettingsDialog::numericColumn() const
{
    const ClsDatAnz *def = piDatAnz;
    return [def](int i) { return isNumericType(def->ColInfo(i)->FldType); };
}

std::shared_ptr<ClsDatAnzCol> AnalysisSettingsDialog::takeColumn(const AnzChooser *chooser, QString &nam,
                                                                 QString &tbl) const
{
    nam.clear();
    tbl.clear();
    const int index = chooser->columnIndex();
    if (index < 1)
        return nullptr;
    auto col = piDatAnz->ColInfo(index);
    nam = col->SrcName;
    tbl = col->TblName;
    return col;
}

void AnalysisSettingsDialog::save()
{
    if (!piDatAnz)
        return;
    const int selected = CmbName->currentIndex();
    // An existing setting's name is offered as the default; an empty optional means the user
    // cancelled.
    const std::optional<QString> name = askName(this, selected > 0 ? CmbName->currentText() : QString());
    if (!name)
        return;
    // Index 0 tells storeSetting to add a new record, and a selection outside the saved range also
    // adds one.
    storeSetting(selected > 0 && selected <= savedCount() ? selected : 0, *name);
    emit settingsChanged();
    fill(false);
    loadSetting(CmbName->count() - 1);
}

void AnalysisSettingsDialog::remove()
{
    if (!piDatAnz)
        return;
    const int selected = CmbName->currentIndex();
    if (selected < 1 || selected > savedCount())
        return;
    const QMessageBox::StandardButton answer = showMessage(
        this, QMessageBox::Question, windowTitle(), CmbName->currentText() + tr(" を削除しますか？"),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return;
    removeSetting(selected);
    emit settingsChanged();
    fill(false);
    // setCurrentIndex does not emit activated, so the buttons are updated by hand.
    CmbName->setCurrentIndex(0);
    updateButtons();
}

} // namespace orvalis
