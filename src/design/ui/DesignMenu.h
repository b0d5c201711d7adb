#pragma once

#include <QMenu>

namespace orvalis
{

// Shows a menu and returns the item chosen in it, however it was triggered
// (QMenu::exec only returns items chosen with the mouse or keys).
inline const QAction *execMenu(QMenu &menu, const QPoint &globalPos)
{
    const QAction *chosen = nullptr;
    QObject::connect(&menu, &QMenu::triggered, &menu, [&chosen](QAction *action) { chosen = action; });
    menu.exec(globalPos);
    return chosen;
}

} // namespace orvalis
