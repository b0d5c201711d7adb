#include "MDIMain.h"

#include "StatusPanels.h"
#include "shell/AppVersion.h"

#include <QMdiArea>
#include <QStatusBar>

namespace orvalis
{

MDIMain::MDIMain(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(appName());
    m_mdi = new QMdiArea(this);
    setCentralWidget(m_mdi);
    m_panels = new StatusPanels(statusBar());
    resize(1024, 720);
}

MDIMain::~MDIMain() = default;

} // namespace orvalis
