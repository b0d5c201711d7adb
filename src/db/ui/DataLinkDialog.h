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
class DataLinkDialog : public QDialog
{
    Q_OBJECT
public:
    DataLinkDialog(QWidget *parent, const QString &text);
    QString text() const;
    void setText(const QString &text);
    QListWidget *driverList() const { return m_drivers; }
    void applyTemplate(int row);
    void testConnection();

    static std::optional<QString> edit(QWidget *parent, const QString &text);

private:
    QPlainTextEdit *m_text;
    QListWidget *m_drivers;
};

} // namespace orvalis
