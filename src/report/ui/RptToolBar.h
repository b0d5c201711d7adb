#pragma once

#include <QHash>
#include <QToolBar>

#include <functional>

class QMenu;
class QToolButton;

namespace orvalis
{

// The report window's toolbar: one button per key ("FILE", "PRN1",
// "DSTFILE", "SELECT", "COPY", "DSP", "GRAPH", "TOOL", "HELP", "SAVE"),
// each either opening its menu or running its handler, and F1 to F8 as
// clicks on the first eight buttons.
//
// A button is enabled when its state allows it and something stands behind
// it (a menu or a handler); windows that come later register their handler
// and the button comes alive then, never before.
class RptToolBar : public QToolBar
{
    Q_OBJECT
public:
    explicit RptToolBar(QWidget *parent = nullptr);

    QToolButton *button(const QString &key) const { return m_buttons.value(key); }
    QMenu *menu(const QString &key) const;

    void setHandler(const QString &key, std::function<void()> handler);
    // The state's permission (the result buttons while rows are shown,
    // "SAVE" while the report has a title); `reason` becomes the disabled
    // button's tooltip, so that the user learns what is missing.
    void setAllowed(const QString &key, bool allowed, const QString &reason = {});
    bool allowed(const QString &key) const { return m_allowed.value(key, true); }

    // A click on the button: its menu or its handler; nothing when disabled.
    void press(const QString &key);

    // Why a button is disabled, in the words its tooltip uses.
    static QString noRowsReason();
    static QString noReportReason();
    static QString notAvailableReason();

    // Installs F1 to F8 on the window that sees the keys first.
    void installFunctionKeys(QWidget *window);

private:
    void addKeyButton(const QString &key, const QString &caption, bool withMenu);
    void refresh(const QString &key);

    QHash<QString, QToolButton *> m_buttons;
    QHash<QString, std::function<void()>> m_handlers;
    QHash<QString, bool> m_allowed;
    QHash<QString, QString> m_reasons;
};

} // namespace orvalis
