/*
 * The main window, hosting document windows in a QMdiArea with status panels below. event() runs a
 * first-activation handler once, deferred to the event loop. closeEvent first asks every close
 * guard; only when all agree does it close the subwindows, run the close-connection handler, save
 * the placement in twips and delete work files. The permission and folder it uses come from the
 * shared app settings.
 */
#include "MDIMain.h"

#include "AppIcons.h"
#include "StatusPanels.h"
#include "shell/AppObjects.h"
#include "shell/AppVersion.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QPrinterInfo>
#include <QStatusBar>
#include <QTimer>

namespace orvalis
{

namespace
{
// There are 1440 twips per inch, so at 96 dpi one pixel is 15 twips.
constexpr double kTwipsPerInch = 1440.0;
}

bool queryPrinterAvailable()
{
    return !QPrinterInfo::defaultPrinterName().isEmpty();
}

MDIMain::MDIMain(AppObjects &app, QWidget *parent) : QMainWindow(parent), m_app(app)
{
    setWindowTitle(appName());
    setWindowIcon(QIcon(appPixmap(QStringLiteral("APP"), 32)));
    m_mdi = new QMdiArea(this);
    m_mdi->setBackground(palette().dark());
    setCentralWidget(m_mdi);
    m_panels = new StatusPanels(statusBar());
    // The database info panel is clickable only with the PmsDbsChg permission. The lambda runs now
    // and again each time the options are written.
    const auto permitDbInfo = [this] { m_panels->setDbInfoClickable(m_app.settings.PmsDbsChg); };
    permitDbInfo();
    // A changed permission takes effect at once.
    connect(m_app.settings.notifier(), &SettingsNotifier::optionsChanged, this, permitDbInfo);
    // Printer availability is read once, when the window is built.
    m_app.PrinterAvailable = queryPrinterAvailable();
    resize(1024, 720);
}

MDIMain::~MDIMain() = default;

bool MDIMain::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    // The flag is cleared even when no handler is set, so a handler set after the first activation
    // never runs.
    if (event->type() == QEvent::WindowActivate && m_firstActivation) {
        m_firstActivation = false;
        // After the activation has been delivered, so that modal dialogs the
        // handler opens get a shown parent.
        if (m_onFirstActivation)
            QTimer::singleShot(0, this, [this] { m_onFirstActivation(); });
    }
    return handled;
}

QRectF MDIMain::placementInTwips() const
{
    const QRect g = geometry();
    // A dpi of zero or less falls back to 96, which avoids dividing by zero.
    const double dpiX = logicalDpiX() > 0 ? logicalDpiX() : 96.0;
    const double dpiY = logicalDpiY() > 0 ? logicalDpiY() : 96.0;
    return {g.x() * kTwipsPerInch / dpiX, g.y() * kTwipsPerInch / dpiY, g.width() * kTwipsPerInch / dpiX,
            g.height() * kTwipsPerInch / dpiY};
}

void MDIMain::storePlacement()
{
    // A minimized window stores nothing, so the last saved placement stays.
    if (isMinimized())
        return;
    if (isMaximized()) {
        // All four values at -1 record a maximized window.
        m_app.settings.SaveFormPos(-1, -1, -1, -1);
        return;
    }
    const QRectF twips = placementInTwips();
    m_app.settings.SaveFormPos(twips.x(), twips.y(), twips.width(), twips.height());
}

void MDIMain::addCloseGuard(QObject *owner, std::function<bool()> mayClose)
{
    // Guards whose owner has been deleted are dropped before the new one is added.
    m_closeGuards.removeIf([](const auto &guard) { return guard.first.isNull(); });
    m_closeGuards.append({QPointer<QObject>(owner), std::move(mayClose)});
}

void MDIMain::closeEvent(QCloseEvent *event)
{
    // Unsaved work is asked about before anything closes.
    const auto guards = m_closeGuards;
    // The loop walks a copy, so a guard that adds another guard while it runs does not change the
    // list being walked. The first refusal keeps the program open and skips every closing step.
    for (const auto &[owner, mayClose] : guards) {
        if (owner && !mayClose()) {
            event->ignore();
            return;
        }
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_mdi->closeAllSubWindows();
    // An unset close-connection handler is skipped.
    if (m_closeConnection)
        m_closeConnection();
    storePlacement();
    // Work files under the settings home are removed last, after the placement is saved.
    deleteWorkFiles(m_app.settings.home());
    QApplication::restoreOverrideCursor();
    event->accept();
}

} // namespace orvalis
