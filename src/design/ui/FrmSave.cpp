/*
 * Lets the user pick a title, description, folder and file kind for the report in a fixed-size
 * modal dialog. 保存 checks the title and folder, builds the path and asks before overwriting an
 * existing file. Only then does it write path, title and description into the definition and set
 * poUnLoadMode to 1. The folder field is read-only and changes only through the folder browser.
 * Cancel leaves the definition untouched.
 */
#include "design/ui/FrmSave.h"

#include "definition/ClsDatAnz.h"
#include "design/NewReport.h"
#include "design/SaveLayout.h"
#include "shell/ui/MessageSink.h"
#include "shell/ui/ShellDialogs.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace orvalis
{

FrmSave::FrmSave(ClsDatAnz &piDatAnz, const QString &defFolder, QWidget *parent)
    : QDialog(parent), m_def(piDatAnz)
{
    setObjectName(QStringLiteral("FrmSave"));
    setWindowTitle(tr("レイアウトの保存"));
    // Fixed size, with only the title bar and close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    TxtTitle = new QLineEdit(m_def.Title, this);
    TxtTitle->setObjectName(QStringLiteral("TxtTitle"));
    // The characters a file name cannot take are not typed; pasted text is
    // checked again at "保存".
    TxtTitle->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^*\\\\/.,?! ]*")), TxtTitle));
    connect(TxtTitle, &QLineEdit::returnPressed, this, [this] { PressKey(TxtTitle); });
    TxtSetumei = new QPlainTextEdit(m_def.Description, this);
    TxtSetumei->setObjectName(QStringLiteral("TxtSetumei"));
    TxtSetumei->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TxtSetumei->setTabChangesFocus(true);
    // The proposed folder comes from the definition's file name and the given default folder.
    TxtFolder = new QLineEdit(SaveLayoutFolder(m_def.FileName, defFolder), this);
    TxtFolder->setObjectName(QStringLiteral("TxtFolder"));
    TxtFolder->setReadOnly(true);
    TxtFolder->setFocusPolicy(Qt::NoFocus);
    CmdChange = new QPushButton(tr("変更..."), this);
    CmdChange->setObjectName(QStringLiteral("CmdChange"));
    CmdOpen = new QPushButton(tr("保存場所を開く..."), this);
    CmdOpen->setObjectName(QStringLiteral("CmdOpen"));
    CmbKind = new QComboBox(this);
    CmbKind->setObjectName(QStringLiteral("CmbKind"));
    CmbKind->addItems(SaveLayoutKindTexts());
    // The file kind starts as the one the current file name gives.
    CmbKind->setCurrentIndex(SaveLayoutKindFor(m_def.FileName));
    CmdOK = new QPushButton(tr("保存"), this);
    CmdOK->setObjectName(QStringLiteral("CmdOK"));
    CmdOK->setDefault(true);
    CmdCancel = new QPushButton(tr("キャンセル"), this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(tr("タイトル名"), this), 0, 0);
    fields->addWidget(TxtTitle, 0, 1, 1, 2);
    fields->addWidget(new QLabel(tr("説明"), this), 1, 0, Qt::AlignTop);
    fields->addWidget(TxtSetumei, 1, 1, 1, 2);
    fields->addWidget(new QLabel(tr("保存場所"), this), 2, 0);
    fields->addWidget(TxtFolder, 2, 1, 1, 2);
    auto *folderButtons = new QHBoxLayout;
    folderButtons->addStretch(1);
    folderButtons->addWidget(CmdChange);
    folderButtons->addWidget(CmdOpen);
    fields->addLayout(folderButtons, 3, 1, 1, 2);
    fields->setColumnMinimumWidth(1, 360);

    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(tr("ﾌｧｲﾙの種類"), this));
    bottom->addWidget(CmbKind, 1);
    bottom->addSpacing(12);
    bottom->addWidget(CmdOK);
    bottom->addWidget(CmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(rule);
    layout->addLayout(bottom);
    // The dialog takes the layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(CmdChange, &QPushButton::clicked, this, [this] {
        const QString chosen = BrowseForFolder(this, tr("保存場所を選択して下さい。"), TxtFolder->text());
        // An empty result leaves the folder as it was.
        if (!chosen.isEmpty())
            TxtFolder->setText(chosen);
    });
    connect(CmdOpen, &QPushButton::clicked, this, [this] { ExploreFolder(TxtFolder->text().trimmed()); });
    connect(CmdOK, &QPushButton::clicked, this, &FrmSave::CmdOKClick);
    connect(CmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Selected so typing replaces the whole title.
    TxtTitle->selectAll();
}

void FrmSave::CmdOKClick()
{
    // Any refusal text stops the save and keeps the dialog open.
    const QString refusal = CheckSaveLayout(TxtTitle->text(), TxtFolder->text());
    if (!refusal.isEmpty()) {
        showMessage(this, QMessageBox::Warning, windowTitle(), refusal);
        // Focus goes to the title when the folder is blank or the refusal does not start with
        // 「指定」; otherwise it is left where it was.
        if (TxtFolder->text().trimmed().isEmpty() || !refusal.startsWith(QStringLiteral("指定")))
            TxtTitle->setFocus();
        return;
    }
    const QString path = SaveLayoutPath(TxtFolder->text(), TxtTitle->text(), CmbKind->currentIndex());
    // An existing file is replaced only after Ok; Cancel is the default and keeps the dialog open.
    if (QFileInfo::exists(path) &&
        showMessage(this, QMessageBox::NoIcon, windowTitle(),
                    tr("レイアウトは、既に存在しています。 上書きしますか？"),
                    QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // Written only after every check has passed; a cancelled dialog never reaches these lines.
    m_def.FileName = path;
    m_def.Title = TxtTitle->text();
    m_def.Description = TxtSetumei->toPlainText();
    poUnLoadMode = 1;
    accept();
}

} // namespace orvalis
