/*
 * Builds the report window's toolbar of text buttons, each found by a string key. Menu buttons
 * open their menu at once; the others call a handler that the window sets later with setHandler.
 * Each button's enabled state and tooltip come from refresh, which combines whether the key is
 * allowed with whether a menu or handler backs it, and runs after every creation, handler change
 * or permission change. installFunctionKeys maps F1 to F8 onto eight of the keys, and press
 * honours the same enabled state.
 */
#include "report/ui/RptToolBar.h"

#include <QAction>
#include <QMenu>
#include <QShortcut>
#include <QToolButton>

namespace orvalis
{

RptToolBar::RptToolBar(QWidget *parent) : QToolBar(parent)
{
    setObjectName(QStringLiteral("Tbar"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    addKeyButton(QStringLiteral("FILE"), tr("ファイル..."), true);
    addSeparator();
    addKeyButton(QStringLiteral("PRN1"), tr("印刷..."), false);
    addKeyButton(QStringLiteral("DSTFILE"), tr("出力..."), false);
    addKeyButton(QStringLiteral("SELECT"), tr("選択..."), false);
    addKeyButton(QStringLiteral("COPY"), tr("コピー..."), false);
    addKeyButton(QStringLiteral("DSP"), tr("表示..."), true);
    addKeyButton(QStringLiteral("GRAPH"), tr("集計..."), false);
    addSeparator();
    addKeyButton(QStringLiteral("TOOL"), tr("ツール..."), true);
    addKeyButton(QStringLiteral("HELP"), tr("ヘルプ..."), true);
    addSeparator();
    addKeyButton(QStringLiteral("SAVE"), tr("保存..."), false);
}

void RptToolBar::addKeyButton(const QString &key, const QString &caption, bool withMenu)
{
    auto *b = new QToolButton(this);
    b->setObjectName(key);
    b->setText(caption);
    b->setAutoRaise(true);
    if (withMenu) {
        auto *m = new QMenu(b);
        m->setObjectName(QStringLiteral("Mnu") + key);
        b->setMenu(m);
        b->setPopupMode(QToolButton::InstantPopup);
    } else {
        // The handler is looked up at click time, so one set after the button was made is used.
        connect(b, &QToolButton::clicked, this, [this, key] {
            if (const auto handler = m_handlers.value(key))
                handler();
        });
    }
    addWidget(b);
    m_buttons.insert(key, b);
    // A plain button without a handler starts disabled with the not-available tooltip.
    refresh(key);
}

QMenu *RptToolBar::menu(const QString &key) const
{
    QToolButton *b = button(key);
    return b ? b->menu() : nullptr;
}

void RptToolBar::setHandler(const QString &key, std::function<void()> handler)
{
    m_handlers.insert(key, std::move(handler));
    refresh(key);
}

void RptToolBar::setAllowed(const QString &key, bool allowed, const QString &reason)
{
    m_allowed.insert(key, allowed);
    m_reasons.insert(key, reason);
    refresh(key);
}

QString RptToolBar::noRowsReason()
{
    return tr(
        "表示されている行がありません。[検索開始]で検索するか、レポートデータファイルを読み込むと使えます。");
}

QString RptToolBar::noReportReason()
{
    return tr("レポートが開かれていません。[ファイル...]からレポートを開いてください。");
}

QString RptToolBar::notAvailableReason()
{
    return tr("この機能は、このバージョンではまだ使えません。");
}

void RptToolBar::refresh(const QString &key)
{
    QToolButton *b = button(key);
    if (!b)
        return;
    // A button is backed by its menu or by a non-empty handler.
    const bool backed = b->menu() != nullptr || static_cast<bool>(m_handlers.value(key));
    b->setEnabled(allowed(key) && backed);
    if (!backed)
        b->setToolTip(notAvailableReason());
    else if (!allowed(key))
        b->setToolTip(m_reasons.value(key).isEmpty() ? noRowsReason() : m_reasons.value(key));
    else
        b->setToolTip(QString());
}

void RptToolBar::press(const QString &key)
{
    QToolButton *b = button(key);
    // A shortcut on a disabled button does nothing.
    if (!b || !b->isEnabled())
        return;
    if (b->menu())
        b->showMenu();
    else
        b->click();
}

void RptToolBar::installFunctionKeys(QWidget *window)
{
    // F1 through F8 in this order; DSP and SAVE have no function key.
    static const char *const keys[] = {"FILE", "PRN1", "DSTFILE", "SELECT", "COPY", "GRAPH", "TOOL", "HELP"};
    for (int i = 0; i < 8; ++i) {
        auto *shortcut = new QShortcut(QKeySequence(Qt::Key_F1 + i), window);
        // The keys work anywhere in the given window.
        shortcut->setContext(Qt::WindowShortcut);
        const QString key = QLatin1String(keys[i]);
        connect(shortcut, &QShortcut::activated, this, [this, key] { press(key); });
    }
}

} // namespace orvalis
