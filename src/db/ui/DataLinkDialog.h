#pragma once

#include <QDialog>

#include <optional>

class QListWidget;
class QPlainTextEdit;

namespace orvalis
{

// The free connection-string editor of the kind "その他": the string itself,
// the installed drivers (Qt SQL drivers and unixODBC's) that fill in a
// template, and a connection test. OK returns the string, Cancel nothing.
// A given string is shown with its passwords masked; a mask left as it is
// stands for the given password.
class DataLinkDialog : public QDialog
{
    Q_OBJECT
public:
    DataLinkDialog(QWidget *parent, const QString &text);
    // The string with masked passwords put back.
    QString text() const;
    QString shownText() const;
    void setText(const QString &text);
    QListWidget *driverList() const { return m_drivers; }
    void applyTemplate(int row);
    void testConnection();

    static std::optional<QString> edit(QWidget *parent, const QString &text);

private:
    QString m_original;
    QPlainTextEdit *m_text;
    QListWidget *m_drivers;
};

// Opens a connection string once and tells the user whether it connected
// (with the database's description when not), under caption. The test
// buttons of the wizard and of this dialog.
void testConnectionAndTell(QWidget *parent, const QString &caption, const QString &connectionString);

} // namespace orvalis
