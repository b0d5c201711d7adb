#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace orvalis
{

// Every message box of the windows goes through MsgBox, so that a test can
// answer them instead of a user (a modal box would stop the test).
struct MsgBoxRequest {
    QWidget *owner = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

using MsgBoxHandler = std::function<QMessageBox::StandardButton(const MsgBoxRequest &request)>;

// Replaces the handler; an empty one restores the real message box.
void setMsgBoxHandler(MsgBoxHandler handler);

// Shows the box (or hands it to the handler) and returns the button chosen.
QMessageBox::StandardButton MsgBox(const MsgBoxRequest &request);
QMessageBox::StandardButton MsgBox(QWidget *owner, QMessageBox::Icon icon, const QString &title,
                                   const QString &text);

} // namespace orvalis
