#pragma once

#include "db/DbSession.h"

namespace orvalis
{

class MDIMain;

// What connecting shows, on the main window: the status panels "MSG" and
// "DBINFO", the connection-failed box and the busy pointer.
class MainDbStatus : public DbStatusView
{
public:
    explicit MainDbStatus(MDIMain &main) : m_main(main) {}

    void setMessage(const QString &text) override;
    void setDbInfo(const QString &text, const QString &picture, const QString &toolTip) override;
    void clearDbInfoToolTip() override;
    void showConnectError(const QString &message) override;
    void setBusy(bool busy) override;

private:
    MDIMain &m_main;
};

} // namespace orvalis
