#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <functional>

class QMdiArea;

namespace orvalis
{

struct AppObjects;
class StatusPanels;

// The main window: a frame for the document windows, with the status bar
// that shows the state of the database connection.
class MDIMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit MDIMain(AppObjects &app, QWidget *parent = nullptr);
    ~MDIMain() override;

    QMdiArea *mdiArea() const { return m_mdi; }
    StatusPanels *statusPanels() const { return m_panels; }
    AppObjects &app() const { return m_app; }

    // Runs once, at the first activation (the automatic connection and the
    // report window hook in here).
    void setFirstActivationHandler(std::function<void()> handler)
    {
        m_onFirstActivation = std::move(handler);
    }
    bool firstActivationPending() const { return m_firstActivation; }

    // Closing steps that must run before the program ends (closing the
    // connection); run by closeEvent, each ignoring its own errors.
    void setCloseConnectionHandler(std::function<void()> handler) { m_closeConnection = std::move(handler); }

    // A window that may hold unsaved work is asked before the program
    // closes: false keeps the program running. The guard goes with its owner.
    void addCloseGuard(QObject *owner, std::function<bool()> mayClose);

    // Closes the main window, which ends the program.
    void JobEnd() { close(); }

    // Window placement in 1/1440 inch.
    QRectF placementInTwips() const;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void storePlacement();

    AppObjects &m_app;
    QMdiArea *m_mdi = nullptr;
    StatusPanels *m_panels = nullptr;
    bool m_firstActivation = true;
    std::function<void()> m_onFirstActivation;
    std::function<void()> m_closeConnection;
    QList<std::pair<QPointer<QObject>, std::function<bool()>>> m_closeGuards;
};

// True when the name of the default printer can be read and is not empty.
bool queryPrinterAvailable();

} // namespace orvalis
