/*
 * Shows and edits a report definition's run settings. loadFrom fills every control with m_loading
 * set, so the guards in the connections raise no change signal; a user's edits then emit one
 * signal per setting, with the value read back through the getters. The mode buttons map to
 * definition modes, button 0 to 1 and button 1 to 2. The read limit is checked when editing ends:
 * the "tag" property holds the last accepted text, which a refused entry is replaced with. The
 * page size box is enabled only in search mode.
 */
#include "report/ui/RptSettingsTab.h"

#include "definition/ClsDatAnz.h"
#include "shell/ClsAnzini.h"
#include "shell/ui/MessageSink.h"
#include "shell/ui/ShellDialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace orvalis
{

namespace
{
QString numberText(qint64 value)
{
    return QString::number(value);
}
} // namespace

RptSettingsTab::RptSettingsTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSettings"));
    OptExeMode[0] = new QRadioButton(tr("検索モード"), this);
    OptExeMode[0]->setObjectName(QStringLiteral("OptExeMode0"));
    OptExeMode[0]->setToolTip(tr("該当データを高速に検索します。合計小計機能は無効となります。"));
    OptExeMode[1] = new QRadioButton(tr("分析モード"), this);
    OptExeMode[1]->setObjectName(QStringLiteral("OptExeMode1"));
    OptExeMode[1]->setToolTip(tr("合計、小計機能が使用可能となります。"));
    // The ids 0 and 1 are what idClicked reports below.
    auto *modes = new QButtonGroup(this);
    modes->addButton(OptExeMode[0], 0);
    modes->addButton(OptExeMode[1], 1);

    TxtRecsPerPage = new QLineEdit(this);
    TxtRecsPerPage->setObjectName(QStringLiteral("TxtRecsPerPage"));
    TxtRecsPerPage->setMaxLength(6);
    TxtRecsPerPage->setAlignment(Qt::AlignRight);
    TxtRecsPerPage->setMaximumWidth(80);
    TxtMaxRecs = new QLineEdit(this);
    TxtMaxRecs->setObjectName(QStringLiteral("TxtMaxRecs"));
    TxtMaxRecs->setMaxLength(6);
    TxtMaxRecs->setAlignment(Qt::AlignRight);
    TxtMaxRecs->setMaximumWidth(80);
    PressKey(TxtRecsPerPage);
    PressKey(TxtMaxRecs);

    CmbFontSize = new QComboBox(this);
    CmbFontSize->setObjectName(QStringLiteral("CmbFontSize"));
    // The item data is the FontSizeFg value that fontSizeFg returns.
    CmbFontSize->addItem(tr("大 11ポイント"), 0);
    CmbFontSize->addItem(tr("中  9ポイント"), 1);
    CmbFontSize->addItem(tr("小  8ポイント"), 2);

    CmdGridFld = new QPushButton(tr("表項目の一覧設定..."), this);
    CmdGridFld->setObjectName(QStringLiteral("CmdGridFld"));

    TxtSetumei = new QPlainTextEdit(this);
    TxtSetumei->setObjectName(QStringLiteral("TxtSetumei"));
    TxtSetumei->setTabChangesFocus(true);

    auto *grid = new QGridLayout(this);
    int row = 0;
    auto *modeRow = new QHBoxLayout;
    modeRow->addWidget(OptExeMode[0]);
    modeRow->addWidget(OptExeMode[1]);
    modeRow->addStretch();
    grid->addWidget(new QLabel(tr("実行モード"), this), row, 0);
    grid->addLayout(modeRow, row++, 1, 1, 2);
    grid->addWidget(new QLabel(tr("ページあたり表示件数"), this), row, 0);
    grid->addWidget(TxtRecsPerPage, row, 1);
    grid->addWidget(new QLabel(tr("件（ゼロは、全件）"), this), row++, 2);
    grid->addWidget(new QLabel(tr("読込件数制限"), this), row, 0);
    grid->addWidget(TxtMaxRecs, row, 1);
    grid->addWidget(new QLabel(tr("件 (ゼロは、制限無し)"), this), row++, 2);
    grid->addWidget(new QLabel(tr("フォントサイズ"), this), row, 0);
    // The list button shares the font row: four rows fit the lowest pane.
    grid->addWidget(CmbFontSize, row, 1, Qt::AlignLeft);
    grid->addWidget(CmdGridFld, row++, 2, Qt::AlignLeft);
    grid->addWidget(new QLabel(tr("レポートの説明"), this), 0, 3);
    // The description sits in column 3, its label in row 0 and the box spanning the rows below it
    // down to the font row.
    grid->addWidget(TxtSetumei, 1, 3, row - 1, 1);
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(3, 3);
    grid->setRowStretch(row, 1);

    connect(modes, &QButtonGroup::idClicked, this, [this](int id) {
        // The page box's look follows the mode even while loading.
        applyModeLook();
        if (!m_loading)
            emit modeChanged(id == 0 ? 1 : 2);
    });
    connect(CmbFontSize, &QComboBox::activated, this, [this] {
        if (!m_loading)
            emit fontSizeChanged(fontSizeFg());
    });
    connect(TxtRecsPerPage, &QLineEdit::editingFinished, this, [this] {
        if (!m_loading)
            emit recsPerPageChanged(recsPerPage());
    });
    connect(TxtMaxRecs, &QLineEdit::editingFinished, this, [this] {
        // The limit is sent only after checkMaxRecs accepts it; a refusal leaves the definition
        // unchanged.
        if (!m_loading && checkMaxRecs())
            emit maxRecsChanged(maxRecs());
    });
    // textChanged also fires from setPlainText in loadFrom, which the guard filters out.
    connect(TxtSetumei, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading)
            emit descriptionChanged(description());
    });
    connect(CmdGridFld, &QPushButton::clicked, this, &RptSettingsTab::gridFieldsRequested);
}

void RptSettingsTab::loadFrom(const ClsDatAnz &def)
{
    m_loading = true;
    // Mode 1 selects search; every other value shows analysis.
    OptExeMode[def.Mode == 1 ? 0 : 1]->setChecked(true);
    // FontSizeFg 0 and 2 keep their entries; any other value shows the middle one.
    CmbFontSize->setCurrentIndex(def.FontSizeFg == 0 ? 0 : def.FontSizeFg == 2 ? 2 : 1);
    TxtRecsPerPage->setText(numberText(def.RecsPerPage));
    // The loaded text becomes the value a refused entry falls back to.
    TxtRecsPerPage->setProperty("tag", TxtRecsPerPage->text());
    TxtMaxRecs->setText(numberText(def.MaxRecs));
    TxtMaxRecs->setProperty("tag", TxtMaxRecs->text());
    TxtSetumei->setPlainText(def.Description);
    applyModeLook();
    m_loading = false;
}

int RptSettingsTab::mode() const
{
    return OptExeMode[0]->isChecked() ? 1 : 2;
}

qint32 RptSettingsTab::recsPerPage() const
{
    // A negative parse result is read as 0.
    return static_cast<qint32>(std::max(0.0, leadingNumber(TxtRecsPerPage->text())));
}

qint32 RptSettingsTab::maxRecs() const
{
    return static_cast<qint32>(std::max(0.0, leadingNumber(TxtMaxRecs->text())));
}

int RptSettingsTab::fontSizeFg() const
{
    return CmbFontSize->currentData().toInt();
}

QString RptSettingsTab::description() const
{
    return TxtSetumei->toPlainText();
}

void RptSettingsTab::applyModeLook()
{
    // Analysis mode reads every row: the page size box has no meaning then
    // and takes the tab's background.
    const bool search = OptExeMode[0]->isChecked();
    TxtRecsPerPage->setEnabled(search);
    // Disabled and filled with the window colour in analysis mode, so the box stands out from the
    // editable ones.
    TxtRecsPerPage->setBackgroundRole(search ? QPalette::Base : QPalette::Window);
    TxtRecsPerPage->setAutoFillBackground(!search);
}

bool RptSettingsTab::checkMaxRecs()
{
    const QString text = TxtMaxRecs->text().trimmed();
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // Empty counts as 0; text that does not parse fully as an integer, a negative number or one
    // above kMaxRecsLimit is refused.
    if (text.isEmpty() || (ok && value >= 0 && value <= kMaxRecsLimit)) {
        TxtMaxRecs->setProperty("tag", text.isEmpty() ? QStringLiteral("0") : text);
        if (text.isEmpty())
            TxtMaxRecs->setText(QStringLiteral("0"));
        return true;
    }
    showMessage(this, QMessageBox::Warning, window()->windowTitle(),
                tr("読込件数制限は、0 から %1 までの数値で入力してください。").arg(kMaxRecsLimit));
    // The box goes back to the last accepted text and keeps the focus with it selected.
    TxtMaxRecs->setText(TxtMaxRecs->property("tag").toString());
    TxtMaxRecs->setFocus();
    TxtMaxRecs->selectAll();
    return false;
}

} // namespace orvalis
