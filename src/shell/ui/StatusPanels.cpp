/*
 * Builds two status-bar panels: a stretching message label and a permanent database panel made of
 * an icon and text. setDbInfo keeps the picture key so it can be read back. An event filter on the
 * database panel turns mouse releases into dbInfoClicked while clicking is enabled.
 */
#include "StatusPanels.h"

#include "AppIcons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStatusBar>

namespace orvalis
{

// The object is parented to the status bar, so it is deleted along with the bar.
StatusPanels::StatusPanels(QStatusBar *bar) : QObject(bar)
{
    m_msg = new QLabel(bar);
    m_msg->setObjectName(QStringLiteral("MSG"));
    m_msg->setMinimumWidth(240);
    // A stretch of 1 gives the message label the spare width, while the database panel sits on the
    // right as a permanent widget.
    bar->addWidget(m_msg, 1);

    m_dbPanel = new QWidget(bar);
    m_dbPanel->setObjectName(QStringLiteral("DBINFO"));
    auto *layout = new QHBoxLayout(m_dbPanel);
    layout->setContentsMargins(4, 0, 4, 0);
    m_dbIcon = new QLabel(m_dbPanel);
    m_dbText = new QLabel(m_dbPanel);
    layout->addWidget(m_dbIcon);
    layout->addWidget(m_dbText);
    layout->addStretch();
    m_dbPanel->setMinimumWidth(220);
    m_dbPanel->setCursor(Qt::PointingHandCursor);
    // Clicks are seen through this filter, because a plain QWidget emits no click signal.
    m_dbPanel->installEventFilter(this);
    bar->addPermanentWidget(m_dbPanel);

    // The panel starts in the disconnected state with no tooltip.
    setDbInfo(tr("接続なし"), QStringLiteral("DISCDSC"), QString());
}

void StatusPanels::setMessage(const QString &text)
{
    m_msg->setText(text);
}
QString StatusPanels::message() const
{
    return m_msg->text();
}

void StatusPanels::setDbInfo(const QString &text, const QString &picture, const QString &toolTip)
{
    m_picture = picture;
    m_dbText->setText(text);
    m_dbIcon->setPixmap(appPixmap(picture, 16));
    m_dbPanel->setToolTip(toolTip);
}

QString StatusPanels::dbInfoText() const
{
    return m_dbText->text();
}
QString StatusPanels::dbInfoToolTip() const
{
    return m_dbPanel->toolTip();
}

bool StatusPanels::eventFilter(QObject *watched, QEvent *event)
{
    // Reacts to the release rather than the press. The event is not consumed, so the panel still
    // handles it normally.
    if (watched == m_dbPanel && event->type() == QEvent::MouseButtonRelease && m_clickable)
        emit dbInfoClicked();
    return QObject::eventFilter(watched, event);
}

} // namespace orvalis
