/*
 * Offers a modal list of host names and returns the one picked. choose fills the list from
 * knownHostNamesHere with the servers of saved connections. It returns the current item's text
 * after OK or a double-click, and an empty string after Cancel.
 */
#include "HostChooser.h"

#include "db/KnownHosts.h"

#include <QDialogButtonBox>
#include <QListWidget>

namespace orvalis
{

HostChooser::HostChooser(QWidget *parent, const QString &title, const QStringList &names) : QDialog(parent)
{
    setWindowTitle(title);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(title, this));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("LstHosts"));
    m_list->addItems(names);
    // The first name starts selected, so OK without a click gives it. An empty list has no current
    // item, and chosen() then returns an empty string.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    layout->addWidget(m_list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double-click accepts the dialog; the clicked item has become current, so chosen() returns
    // it.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    resize(320, 300);
}

QString HostChooser::chosen() const
{
    return m_list->currentItem() ? m_list->currentItem()->text() : QString();
}

QString HostChooser::choose(QWidget *parent, const QString &title, const QStringList &savedServers)
{
    HostChooser dialog(parent, title, knownHostNamesHere(savedServers));
    return dialog.exec() == QDialog::Accepted ? dialog.chosen() : QString();
}

} // namespace orvalis
