#pragma once

#include <QMainWindow>

class QMdiArea;

namespace orvalis
{

class StatusPanels;

// The main window: a frame for the document windows with the status bar that
// shows the state of the database connection.
class MDIMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit MDIMain(QWidget *parent = nullptr);
    ~MDIMain() override;

    QMdiArea *mdiArea() const { return m_mdi; }
    StatusPanels *statusPanels() const { return m_panels; }

private:
    QMdiArea *m_mdi = nullptr;
    StatusPanels *m_panels = nullptr;
};

} // namespace orvalis
