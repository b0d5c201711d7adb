#pragma once

#include "report/ui/GridFont.h"

#include <QMenu>
#include <QScreen>
#include <QWidget>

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

// The character unit of the report grid in pixels of the widget's screen:
// the widths of the design tables' columns are given in it.
inline int charUnitPixels(const QWidget *widget)
{
    return std::max(1, qRound(CharWidth() * widget->logicalDpiX() / 1440.0));
}

// Centres a window on its screen, `twipsUp` (1/1440 inch) above the middle.
inline void placeAboveCentre(QWidget *window, int twipsUp)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const int up = qRound(twipsUp * window->logicalDpiY() / 1440.0);
    QRect frame = window->frameGeometry();
    frame.moveCenter(QPoint(area.center().x(), area.center().y() - up));
    window->move(frame.topLeft());
}

} // namespace orvalis
