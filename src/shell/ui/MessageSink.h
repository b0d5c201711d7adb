#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace orvalis
{

// One message as a window asks for it.
struct MessageRequest {
    QWidget *parent = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

using MessageHandler = std::function<QMessageBox::StandardButton(const MessageRequest &)>;

// Every message box of the windows goes through here, so that tests can
// answer and record them instead of blocking on a modal box. Returns the
// button pressed.
QMessageBox::StandardButton showMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                        const QString &text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// Replaces the function that shows messages and returns the previous one; an
// empty handler restores the real message box.
MessageHandler setMessageHandler(MessageHandler handler);

// Records every message while it lives and answers each with `answer`.
class MessageCapture
{
public:
    explicit MessageCapture(QMessageBox::StandardButton answer = QMessageBox::Ok);
    ~MessageCapture();
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    QList<MessageRequest> messages;
    QMessageBox::StandardButton answer;

private:
    MessageHandler m_previous;
};

} // namespace orvalis
