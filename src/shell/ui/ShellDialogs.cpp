/*
 * Thin wrappers over Qt's folder dialog and desktop services, plus an event filter that turns
 * Enter in a field into a move to the next control. PressKeyInFields finds a window's fields and
 * calls PressKey on each, and PressKey attaches one filter per field.
 */
#include "ShellDialogs.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QUrl>

namespace orvalis
{

namespace
{
class EnterMovesFocus : public QObject
{
public:
    EnterMovesFocus(QObject *parent, std::function<bool()> when) : QObject(parent), m_when(std::move(when)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // When `when` gives false, Enter is still consumed, so the key neither moves the focus nor
        // reaches the dialog's default button.
        if (m_when && !m_when())
            return true;
        if (auto *widget = qobject_cast<QWidget *>(watched)) {
            // Walks the focus chain with wrap-around and stops on returning to the field. It skips
            // controls that take no Tab focus or are hidden or disabled.
            for (QWidget *next = widget->nextInFocusChain(); next && next != widget;
                 next = next->nextInFocusChain()) {
                if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled()) {
                    next->setFocus(Qt::TabFocusReason);
                    break;
                }
            }
        }
        // Returns true even when no control qualified, so Enter is swallowed in every case.
        return true;
    }

private:
    std::function<bool()> m_when;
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

void PressKey(QWidget *field, std::function<bool()> when)
{
    // The filter is parented to the field, so it is deleted along with the field.
    field->installEventFilter(new EnterMovesFocus(field, std::move(when)));
}

void resizeWithinScreen(QWidget *window, QSize wanted)
{
    if (const QScreen *screen = window->screen()) {
        // Room for the title bar and the frame the window manager adds.
        const QSize free = screen->availableGeometry().size() - QSize(16, 40);
        // Example: a 1024×768 available area leaves 1008×728, so a wanted 1200×900 becomes
        // 1008×728. The 320×240 floor applies only when the screen leaves less than that.
        wanted = wanted.boundedTo(free.expandedTo(QSize(320, 240)));
    }
    window->resize(wanted);
}

void PressKeyInFields(QWidget *window)
{
    // findChildren searches recursively, so fields inside tab pages and group boxes are found too.
    // Only widgets that exist at the time of the call are covered.
    const QList<QWidget *> children = window->findChildren<QWidget *>();
    for (QWidget *w : children)
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) ||
            qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QCheckBox *>(w))
            PressKey(w);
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
