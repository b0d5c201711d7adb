/*
 * Routes message boxes through one replaceable handler. showMessage builds a MessageRequest and
 * passes it to the installed handler or, when none is installed, shows a modal box. MessageCapture
 * installs a handler that records each request and returns a fixed answer, and restores the
 * previous handler when it is destroyed.
 */
#include "MessageSink.h"

namespace orvalis
{

namespace
{
QMessageBox::StandardButton showBox(const MessageRequest &request)
{
    QMessageBox box(request.icon, request.title, request.text, request.buttons, request.parent);
    // Paths and database errors in a message can be selected and copied.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    // The int returned by exec is turned back into the button that was pressed.
    return QMessageBox::StandardButton(box.exec());
}

MessageHandler &currentHandler()
{
    // A function-local static created on first use, which stays empty until setMessageHandler
    // installs a handler.
    static MessageHandler handler;
    return handler;
}
} // namespace

QMessageBox::StandardButton showMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                        const QString &text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton)
{
    const MessageRequest request{parent, icon, title, text, buttons, defaultButton};
    const MessageHandler &handler = currentHandler();
    return handler ? handler(request) : showBox(request);
}

MessageHandler setMessageHandler(MessageHandler handler)
{
    // The stored handler is moved out and replaced at once. The old one is returned so the caller
    // can put it back later.
    MessageHandler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

MessageCapture::MessageCapture(QMessageBox::StandardButton answer) : answer(answer)
{
    // The lambda reads this->answer on every call, so changing answer later changes the reply.
    m_previous = setMessageHandler([this](const MessageRequest &request) {
        messages.append(request);
        return this->answer;
    });
}

MessageCapture::~MessageCapture()
{
    setMessageHandler(std::move(m_previous));
}

} // namespace orvalis
