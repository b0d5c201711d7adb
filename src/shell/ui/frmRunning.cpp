/*
 * Shows a modal "loading" box centred on its owner's window, with a hidden progress bar and a
 * cancel button. Both the cancel button and Esc go through reject, which records the cancel, emits
 * cancelRequested and closes the box. Show and hide events keep a flag that the reading code can
 * poll.
 */
#include "frmRunning.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvalis
{

// CustomizeWindowHint with only the title hint leaves the box without a close button, so
// cancelling has to go through reject.
frmRunning::frmRunning(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Orvalis"));
    m_label = new QLabel(tr("データ読込中... 　しばらくお待ちください。"), this);
    m_bar = new QProgressBar(this);
    // Hidden until a caller shows it through progressBar().
    m_bar->hide();
    m_cancelButton = new QPushButton(tr("中止(&C)"), this);
    m_cancelButton->setObjectName(QStringLiteral("CmdCancel"));
    connect(m_cancelButton, &QPushButton::clicked, this, &frmRunning::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancelButton, 0, Qt::AlignHCenter);
    setMinimumWidth(340);
}

void frmRunning::setMessage(const QString &text)
{
    m_label->setText(text);
}
QString frmRunning::message() const
{
    return m_label->text();
}

void frmRunning::showEvent(QShowEvent *event)
{
    m_showing = true;
    if (parentWidget()) {
        const QRect owner = parentWidget()->window()->geometry();
        // Centres the box on the owner's top-level window rather than on the owner widget itself.
        move(owner.center() - rect().center());
    }
    QDialog::showEvent(event);
}

void frmRunning::hideEvent(QHideEvent *event)
{
    m_showing = false;
    QDialog::hideEvent(event);
}

// Esc reaches the box here as well as the button, so both set the flag and emit cancelRequested
// before the box closes.
void frmRunning::reject()
{
    m_cancel = true;
    emit cancelRequested();
    QDialog::reject();
}

} // namespace orvalis
