#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;

namespace orvalis
{

// The server chooser: the host names this machine knows (localhost, the
// names of /etc/hosts, the servers of saved connections).
class HostChooser : public QDialog
{
    Q_OBJECT
public:
    HostChooser(QWidget *parent, const QString &title, const QStringList &names);
    QString chosen() const;

    // The chosen name, or "" when cancelled.
    static QString choose(QWidget *parent, const QString &title, const QStringList &savedServers);

private:
    QListWidget *m_list;
};

} // namespace orvalis
