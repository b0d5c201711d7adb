/*
 * Asks for the name an analysis setting is saved under. The constructor builds the field and
 * buttons, and each showing reloads the proposed name from piRankLstNam. OK or cancel leaves the
 * answer in poCmdOK and poRankLstNam, and askAnalysisName wraps one modal run and turns those
 * fields into an optional.
 */
#include "analysis/ui/FrmAnzRS1.h"

#include "shell/ui/MessageSink.h"
#include "shell/ui/ShellDialogs.h"

#include <QEvent>
#include <QLineEdit>

namespace orvalis
{

FrmAnzRS1::FrmAnzRS1(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAnzRS1"));
    setWindowTitle(tr("集計名の入力"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("集計名を設定し、ＯＫを押してください。"), this));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("集計名"), this));
    TxtName = new QLineEdit(this);
    TxtName->setObjectName(QStringLiteral("TxtName"));
    TxtName->setMaxLength(50);
    TxtName->setMinimumWidth(260);
    // The filter lets eventFilter select the whole name again each time the field gains focus.
    TxtName->installEventFilter(this);
    row->addWidget(TxtName);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    CmdOK = new QPushButton(tr("ＯＫ"), this);
    CmdOK->setObjectName(QStringLiteral("CmdOK"));
    CmdOK->setAutoDefault(false);
    CmdCancel = new QPushButton(tr("キャンセル"), this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    CmdCancel->setAutoDefault(false);
    buttons->addWidget(CmdOK);
    buttons->addWidget(CmdCancel);
    layout->addLayout(buttons);
    // OK is enabled only while the text holds something other than whitespace.
    connect(TxtName, &QLineEdit::textChanged, this,
            [this](const QString &text) { CmdOK->setEnabled(!text.trimmed().isEmpty()); });
    // Enter moves on to "ＯＫ" only once there is a name.
    PressKey(TxtName, [this] { return CmdOK->isEnabled(); });
    connect(CmdOK, &QPushButton::clicked, this, &FrmAnzRS1::ok);
    connect(CmdCancel, &QPushButton::clicked, this, [this] {
        // Cancel sets 0; a close by any other route than ok() leaves the earlier value, which is 0
        // for a new dialog.
        poCmdOK = 0;
        reject();
    });
}

void FrmAnzRS1::load()
{
    TxtName->setText(piRankLstNam);
    TxtName->selectAll();
    CmdOK->setEnabled(!piRankLstNam.trimmed().isEmpty());
}

void FrmAnzRS1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Reloading on each show makes the field start from piRankLstNam, not from text left over from
    // an earlier showing.
    load();
    TxtName->setFocus();
}

bool FrmAnzRS1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TxtName && event->type() == QEvent::FocusIn)
        TxtName->selectAll();
    return QDialog::eventFilter(watched, event);
}

void FrmAnzRS1::ok()
{
    QString trimmed = TxtName->text();
    // Only trailing ASCII spaces and U+3000 ideographic spaces are removed for the emptiness test,
    // so a name of just those spaces is refused.
    while (trimmed.endsWith(QLatin1Char(' ')) || trimmed.endsWith(QChar(0x3000)))
        trimmed.chop(1);
    if (trimmed.isEmpty()) {
        showMessage(this, QMessageBox::Warning, windowTitle(), tr("集計名は、必ず入力してください。"));
        return;
    }
    poCmdOK = -1;
    // The name returned is the text as typed, trailing spaces kept; the chopped copy serves only
    // the check.
    poRankLstNam = TxtName->text();
    accept();
}

std::optional<QString> askAnalysisName(QWidget *parent, const QString &proposed)
{
    FrmAnzRS1 dialog(parent);
    dialog.piRankLstNam = proposed;
    dialog.exec();
    // Any result other than -1, whether from cancel or from closing, gives no name.
    if (dialog.poCmdOK != -1)
        return std::nullopt;
    return dialog.poRankLstNam;
}

} // namespace orvalis
