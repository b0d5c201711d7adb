#include "MessageSink.h"

#include "MsgBox.h"

namespace orvalis
{

namespace
{
MessageHandler &currentHandler()
{
    static MessageHandler handler;
    return handler;
}
} // namespace

// One sink for every window: this facade hands its messages to MsgBox, so a
// handler set here or there answers all of them.
QMessageBox::StandardButton showMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                        const QString &text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton)
{
    return MsgBox(MsgBoxRequest{parent, icon, title, text, buttons, defaultButton});
}

MessageHandler setMessageHandler(MessageHandler handler)
{
    MessageHandler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    if (currentHandler()) {
        setMsgBoxHandler([](const MsgBoxRequest &r) {
            return currentHandler()(
                MessageRequest{r.owner, r.icon, r.title, r.text, r.buttons, r.defaultButton});
        });
    } else {
        setMsgBoxHandler({});
    }
    return previous;
}

MessageCapture::MessageCapture(QMessageBox::StandardButton answer) : answer(answer)
{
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
