/*
 * Asks for the name of a new formula column in a fixed-size dialog. Enter in the name box only
 * moves focus on. OK accepts a name that is not blank and for which HasReservedNameChars is false.
 * The caller then reads poCmdOK and poSikiName.
 */
#include "design/ui/FrmSikiName.h"

#include "design/FormulaCheck.h"
#include "shell/ui/MessageSink.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>

namespace orvalis
{

FrmSikiName::FrmSikiName(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSikiName"));
    setWindowTitle(QStringLiteral("式名の入力"));
    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("追加する式名を入力し、[OK]を押下してください."), this), 0, 0,
                      1, 3);
    layout->addWidget(new QLabel(QStringLiteral("式名"), this), 1, 0);
    TxtName = new QLineEdit(this);
    TxtName->setObjectName(QStringLiteral("TxtName"));
    // At most 40 characters can be typed.
    TxtName->setMaxLength(40);
    TxtName->setMinimumWidth(280);
    // The filter below sees the box's key presses before the box does.
    TxtName->installEventFilter(this);
    layout->addWidget(TxtName, 1, 1, 1, 2);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("CmdOK"));
    auto *cancel = new QPushButton(QStringLiteral("キャンセル(&C)"), this);
    cancel->setObjectName(QStringLiteral("CmdCancel"));
    layout->addWidget(ok, 2, 1);
    layout->addWidget(cancel, 2, 2);
    connect(ok, &QPushButton::clicked, this, &FrmSikiName::CmdOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Fixed to the size the layout asks for, so the window cannot be resized.
    setFixedSize(sizeHint());
}

bool FrmSikiName::eventFilter(QObject *watched, QEvent *event)
{
    // Enter moves on as Tab does.
    if (watched == TxtName && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            // Returning true keeps Enter from the line edit and the dialog, so Enter alone never
            // accepts; OK has to be clicked.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FrmSikiName::CmdOKClick()
{
    const QString name = TxtName->text();
    QString trailingTrimmed = name;
    while (trailingTrimmed.endsWith(QLatin1Char(' ')) || trailingTrimmed.endsWith(QChar(0x3000)))
        trailingTrimmed.chop(1);
    if (trailingTrimmed.isEmpty()) {
        showMessage(this, QMessageBox::NoIcon, windowTitle(),
                    QStringLiteral("式名は、必ず入力してください。"));
        TxtName->setFocus();
        return;
    }
    // The reserved-character test runs on the untrimmed text; the message names braces and tilde.
    if (HasReservedNameChars(name)) {
        showMessage(this, QMessageBox::Warning, windowTitle(),
                    QStringLiteral("式名に「{」「}」「~」は使えません。"));
        TxtName->setFocus();
        return;
    }
    // Set only here, so after Cancel poCmdOK stays false and poSikiName keeps its earlier value.
    poCmdOK = true;
    poSikiName = name;
    accept();
}

} // namespace orvalis
