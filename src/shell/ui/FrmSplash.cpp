/*
 * A frameless splash window holding only the logo drawn at size 160, sized to fit it and closed by
 * any key press. placeOnScreen centres it on the primary screen, lifted slightly above the middle.
 */
#include "FrmSplash.h"

#include "AppIcons.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace orvalis
{

FrmSplash::FrmSplash(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("LOGO"));
    picture->setPixmap(appPixmap(QStringLiteral("LOGO"), 160));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(picture);
    // Strong focus lets the window receive the key presses that close it.
    setFocusPolicy(Qt::StrongFocus);
    adjustSize();
}

void FrmSplash::placeOnScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen the window stays where it is.
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // The lift scales with logical dpi; for example, 144 dpi gives 30 pixels.
    const int lift = qRound(20 * logicalDpiY() / 96.0);
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2 - lift);
}

void FrmSplash::keyPressEvent(QKeyEvent *)
{
    close();
}

} // namespace orvalis
