/*
 * Builds the free connection-string editor: a list of installed driver templates, a plain-text
 * field, and OK, Cancel and test buttons. The field shows the given string with its passwords
 * masked, while m_original keeps the string as given, so text() can put back any mask the user
 * left. The test button and edit() both go through text(). testConnectionAndTell opens a
 * short-lived connection under a wait cursor and reports the result in a message box.
 */
#include "DataLinkDialog.h"

#include "db/ConnectionString.h"
#include "db/DbConnection.h"
#include "db/DriverTemplates.h"
#include "shell/ui/MessageSink.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>

namespace orvalis
{

namespace
{
const QString kCaption = QStringLiteral("接続文字列の設定");
}

DataLinkDialog::DataLinkDialog(QWidget *parent, const QString &text) : QDialog(parent), m_original(text)
{
    setObjectName(QStringLiteral("DataLinkDialog"));
    setWindowTitle(kCaption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    auto *driversLabel = new QLabel(
        QStringLiteral("インストールされているドライバ(&D):  (ダブルクリックでひな形を入力)"), this);
    layout->addWidget(driversLabel);
    m_drivers = new QListWidget(this);
    driversLabel->setBuddy(m_drivers); // without a buddy "&D" shows as text
    m_drivers->setObjectName(QStringLiteral("LstDrivers"));
    // Each item carries its template text under Qt::UserRole, and applyTemplate reads it back by
    // row.
    const QList<DriverTemplate> templates = installedDriverTemplates();
    for (const DriverTemplate &t : templates) {
        auto *item = new QListWidgetItem(t.caption, m_drivers);
        item->setData(Qt::UserRole, t.text);
    }
    layout->addWidget(m_drivers, 1);
    auto *label = new QLabel(QStringLiteral("接続文字列(&C):"), this);
    layout->addWidget(label);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("TxtConnectionString"));
    // Only the masked form reaches the widget; m_original holds the real passwords for text().
    m_text->setPlainText(maskPasswords(text));
    label->setBuddy(m_text);
    layout->addWidget(m_text, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    QPushButton *test = buttons->addButton(QStringLiteral("接続のテスト"), QDialogButtonBox::ActionRole);
    test->setObjectName(QStringLiteral("CmdTest"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(test, &QPushButton::clicked, this, &DataLinkDialog::testConnection);
    connect(m_drivers, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { applyTemplate(m_drivers->row(item)); });
    resize(560, 420);
}

QString DataLinkDialog::text() const
{
    // The shown text is trimmed and its masks are resolved against m_original. The test button
    // uses this too, so a test sees the real passwords.
    return restoreMaskedPasswords(shownText(), m_original);
}

QString DataLinkDialog::shownText() const
{
    return m_text->toPlainText().trimmed();
}

void DataLinkDialog::setText(const QString &text)
{
    // The string goes in as given, without masking.
    m_text->setPlainText(text);
}

void DataLinkDialog::applyTemplate(int row)
{
    // A row with no item leaves the text alone. A template replaces the whole text, including any
    // password typed there.
    if (QListWidgetItem *item = m_drivers->item(row))
        m_text->setPlainText(item->data(Qt::UserRole).toString());
}

void DataLinkDialog::testConnection()
{
    testConnectionAndTell(this, kCaption, text());
}

void testConnectionAndTell(QWidget *parent, const QString &caption, const QString &connectionString)
{
    bool ok = false;
    QString error;
    // The connection lives in its own scope, so it is closed and destroyed before the cursor is
    // restored and the message box appears; the error description is copied out first.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    {
        DbConnection c(connectionString);
        ok = c.open();
        error = c.lastError().description;
        c.close();
    }
    QApplication::restoreOverrideCursor();
    if (ok)
        showMessage(parent, QMessageBox::Information, caption, QStringLiteral("正常に接続できました。"));
    else
        showMessage(parent, QMessageBox::Warning, caption,
                    QStringLiteral("接続できませんでした。データベースからの説明:") + QLatin1Char('\n') +
                        error);
}

std::optional<QString> DataLinkDialog::edit(QWidget *parent, const QString &text)
{
    DataLinkDialog dialog(parent, text);
    // Any result other than OK, including closing the window, gives nothing.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.text();
}

} // namespace orvalis
