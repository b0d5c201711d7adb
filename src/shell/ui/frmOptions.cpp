/*
 * An options dialog that edits a ClsAnzini held by reference. The constructor builds both tabs and
 * then loads the current values into the controls. User clicks, combo choices and a picked folder
 * enable "更新". apply copies the controls into the settings and writes them with SaveOptions. On
 * failure it puts back the previous values and reports the error, so the in-memory settings never
 * differ from the file. OK applies and closes only when the write succeeded, and each successful
 * write emits applied. Folder choice goes through a replaceable picker so tests can answer it
 * without a dialog.
 */
#include "frmOptions.h"

#include "MessageSink.h"
#include "ShellDialogs.h"
#include "shell/ClsAnzini.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace orvalis
{

frmOptions::frmOptions(ClsAnzini &settings, QWidget *parent) : QDialog(parent), m_settings(settings)
{
    setWindowTitle(tr("設定"));
    // Default picker: the system folder dialog owned by this dialog. setFolderPicker replaces it.
    m_pickFolder = [this](const QString &title, const QString &start) {
        return BrowseForFolder(this, title, start);
    };

    // The tabs must be built before the loading below, because the build functions create the
    // controls that it fills.
    auto *tabs = new QTabWidget(this);
    tabs->addTab(buildActionTab(), tr("動作設定"));
    tabs->addTab(buildFolderTab(), tr("保存場所"));

    CmdOK = new QPushButton(tr("OK"), this);
    CmdCancel = new QPushButton(tr("ｷｬﾝｾﾙ"), this);
    CmdApply = new QPushButton(tr("更新"), this);
    CmdOK->setDefault(true);
    // Stays disabled until the user changes something, and again after each successful write.
    CmdApply->setEnabled(false);
    // A failed write keeps the dialog open with the message shown, so the user can retry or
    // cancel.
    connect(CmdOK, &QPushButton::clicked, this, [this] {
        if (apply())
            accept();
    });
    connect(CmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(CmdApply, &QPushButton::clicked, this, &frmOptions::apply);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CmdOK);
    buttons->addWidget(CmdCancel);
    buttons->addWidget(CmdApply);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(buttons);

    // Loading: ticks set here are not changes.
    const std::pair<QCheckBox *, bool> ticks[] = {{ChkDbCnAuto, m_settings.DbCnAuto},
                                                  {ChkPmsRptCrt, m_settings.PmsRptCrt},
                                                  {ChkPmsRptSav, m_settings.PmsRptSav},
                                                  {ChkPmsDbsChg, m_settings.PmsDbsChg}};
    // setChecked does not emit clicked, so loading the ticks leaves "更新" disabled. Only a user's
    // click enables it.
    for (const auto &[box, flag] : ticks) {
        box->setChecked(flag);
        connect(box, &QCheckBox::clicked, this, [this] { CmdApply->setEnabled(true); });
    }
    // "UTF-8" selects index 1. Any other stored value, including an empty one, shows index 0
    // (Shift-JIS).
    CmbTxtOutCode->setCurrentIndex(m_settings.TxtOutCode == QLatin1String("UTF-8") ? 1 : 0);
    // activated fires only on a user's choice, not on the setCurrentIndex above.
    connect(CmbTxtOutCode, &QComboBox::activated, this, [this] { CmdApply->setEnabled(true); });
    LblDefFilePath->setText(m_settings.DefFilePath);
    LblDatFilePath->setText(m_settings.DatFilePath);
    resize(520, 380);
}

QWidget *frmOptions::buildActionTab()
{
    auto *page = new QWidget;
    ChkDbCnAuto = new QCheckBox(tr("起動時にデータベースへ自動接続する"), page);
    ChkPmsRptCrt = new QCheckBox(tr("新規レポートの作成を許可する"), page);
    ChkPmsRptSav = new QCheckBox(tr("レポートのレイアウト保存を許可する"), page);
    ChkPmsDbsChg = new QCheckBox(tr("データベースの接続先変更および切断を許可する"), page);

    auto *reports = new QGroupBox(tr("レポート関連"), page);
    auto *reportsLayout = new QVBoxLayout(reports);
    reportsLayout->addWidget(ChkPmsRptCrt);
    reportsLayout->addWidget(ChkPmsRptSav);
    auto *database = new QGroupBox(tr("データベース関連"), page);
    auto *databaseLayout = new QVBoxLayout(database);
    databaseLayout->addWidget(ChkPmsDbsChg);

    auto *textOut = new QGroupBox(tr("テキスト出力の文字コード"), page);
    auto *textOutLayout = new QHBoxLayout(textOut);
    CmbTxtOutCode = new QComboBox(textOut);
    CmbTxtOutCode->setObjectName(QStringLiteral("CmbTxtOutCode"));
    CmbTxtOutCode->addItems({QStringLiteral("Shift-JIS"), QStringLiteral("UTF-8")});
    textOutLayout->addWidget(CmbTxtOutCode);
    textOutLayout->addStretch();

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(ChkDbCnAuto);
    layout->addWidget(reports);
    layout->addWidget(database);
    layout->addWidget(textOut);
    layout->addStretch();
    return page;
}

QWidget *frmOptions::buildFolderTab()
{
    auto *page = new QWidget;
    // Gives "定義ファイルフォルダ  (.AZD; .AZV)". The same title heads the tab and prefixes the picker's
    // prompt.
    m_defTitle = tr("定義ファイルフォルダ  (.") + QStringLiteral("AZD") + QStringLiteral("; .") +
                 QStringLiteral("AZV") + QStringLiteral(")");
    m_datTitle = tr("出力フォルダ(.xls; .txt; .csv)");
    auto *layout = new QVBoxLayout(page);
    // The label and button are taken as references to the member pointers, so each call fills the
    // members passed to it.
    const auto addFolder = [&](const QString &title, const QString &explanation, QLabel *&label,
                               QPushButton *&button) {
        auto *heading = new QLabel(title, page);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        layout->addWidget(heading);
        layout->addWidget(new QLabel(explanation, page));
        label = new QLabel(page);
        label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        label->setMinimumWidth(320);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        button = new QPushButton(tr("場所の変更..."), page);
        auto *row = new QHBoxLayout;
        row->addWidget(label, 1);
        row->addWidget(button);
        layout->addLayout(row);
        layout->addSpacing(12);
    };
    addFolder(m_defTitle, tr("レポート定義ファイルの保存場所を設定します。"), LblDefFilePath, CmdDefPath);
    addFolder(m_datTitle, tr("エクセル、テキストファイルなどの出力先を設定します。"), LblDatFilePath,
              CmdDatPath);
    layout->addStretch();
    // Connected after addFolder, because the button and label pointers are only set there.
    connect(CmdDefPath, &QPushButton::clicked, this, [this] { chooseFolder(LblDefFilePath, m_defTitle); });
    connect(CmdDatPath, &QPushButton::clicked, this, [this] { chooseFolder(LblDatFilePath, m_datTitle); });
    return page;
}

void frmOptions::setFolderPicker(std::function<QString(const QString &, const QString &)> picker)
{
    m_pickFolder = std::move(picker);
}

void frmOptions::chooseFolder(QLabel *label, const QString &title)
{
    // The picker opens at the folder currently shown. Its prompt is the section title followed by
    // " の保存場所を選択して下さい。".
    const QString folder = m_pickFolder(title + tr(" の保存場所を選択して下さい。"), label->text());
    // An empty result (a cancelled picker) leaves the label and "更新" unchanged.
    if (folder.isEmpty())
        return;
    label->setText(folder);
    CmdApply->setEnabled(true);
}

bool frmOptions::apply()
{
    // The wait cursor is restored before any message box is shown, so the box does not appear with
    // a busy cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A full copy taken before the fields are overwritten, so a failed write can be undone.
    const ClsAnzini before = m_settings;
    m_settings.DbCnAuto = ChkDbCnAuto->isChecked();
    m_settings.PmsRptCrt = ChkPmsRptCrt->isChecked();
    m_settings.PmsRptSav = ChkPmsRptSav->isChecked();
    m_settings.PmsDbsChg = ChkPmsDbsChg->isChecked();
    // Stores the item text itself, "Shift-JIS" or "UTF-8", which the constructor reads back when
    // the dialog is next opened.
    m_settings.TxtOutCode = CmbTxtOutCode->currentText();
    m_settings.DefFilePath = LblDefFilePath->text();
    m_settings.DatFilePath = LblDatFilePath->text();
    QString error;
    const bool saved = m_settings.SaveOptions(&error);
    QApplication::restoreOverrideCursor();
    if (!saved) {
        // Memory keeps what the file holds; "更新" stays for another try.
        restoreOptions(before);
        showMessage(this, QMessageBox::Critical, windowTitle(),
                    tr("設定を設定ファイル「%1」に保存できませんでした。\n%2")
                        .arg(QDir::toNativeSeparators(m_settings.iniFile()), error));
        return false;
    }
    CmdApply->setEnabled(false);
    emit applied();
    return true;
}

// Copies back only the seven fields apply overwrote. Any other member of the settings is left as
// it currently is.
void frmOptions::restoreOptions(const ClsAnzini &before)
{
    m_settings.DbCnAuto = before.DbCnAuto;
    m_settings.PmsRptCrt = before.PmsRptCrt;
    m_settings.PmsRptSav = before.PmsRptSav;
    m_settings.PmsDbsChg = before.PmsDbsChg;
    m_settings.TxtOutCode = before.TxtOutCode;
    m_settings.DefFilePath = before.DefFilePath;
    m_settings.DatFilePath = before.DatFilePath;
}

} // namespace orvalis
