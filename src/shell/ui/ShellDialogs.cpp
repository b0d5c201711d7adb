#include "ShellDialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QUrl>

namespace orvalis
{

namespace
{
class EnterMovesFocus : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        if (auto *widget = qobject_cast<QWidget *>(watched)) {
            for (QWidget *next = widget->nextInFocusChain(); next && next != widget;
                 next = next->nextInFocusChain()) {
                if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled()) {
                    next->setFocus(Qt::TabFocusReason);
                    break;
                }
            }
        }
        return true;
    }
};
} // namespace

QString BrowseForFolder(QWidget *owner, const QString &title, const QString &initialFolder,
                        bool allowNewFolder)
{
    QFileDialog::Options options = QFileDialog::ShowDirsOnly;
    // A read-only dialog offers no "new folder".
    if (!allowNewFolder)
        options |= QFileDialog::ReadOnly;
    return QFileDialog::getExistingDirectory(owner, title, initialFolder, options);
}

void PressKey(QLineEdit *field)
{
    field->installEventFilter(new EnterMovesFocus(field));
}

bool OpenDocument(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool ExploreFolder(const QString &folder)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace orvalis
