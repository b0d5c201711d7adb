/*
 * Sends every message box through one replaceable handler, so tests can answer boxes instead of a
 * user. When a handler is set, it receives the request and its return value is the result.
 * Otherwise a real modal QMessageBox is shown and its result is returned.
 */
#include "MsgBox.h"

#include <QWidget>

namespace orvalis
{

namespace
{
MsgBoxHandler &handler()
{
    // A function-local static, so the handler is empty until setMsgBoxHandler fills it, and is
    // then shared by every caller.
    static MsgBoxHandler instance;
    return instance;
}
} // namespace

void setMsgBoxHandler(MsgBoxHandler h)
{
    handler() = std::move(h);
}

QMessageBox::StandardButton MsgBox(const MsgBoxRequest &request)
{
    if (handler())
        return handler()(request);
    QMessageBox box(request.icon, request.title, request.text, request.buttons, request.owner);
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    // For a box built from standard buttons, exec() returns the StandardButton value of the button
    // pressed.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QMessageBox::StandardButton MsgBox(QWidget *owner, QMessageBox::Icon icon, const QString &title,
                                   const QString &text)
{
    return MsgBox(MsgBoxRequest{owner, icon, title, text, QMessageBox::Ok, QMessageBox::NoButton});
}

} // namespace orvalis
