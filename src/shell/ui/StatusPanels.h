#pragma once

#include <QObject>

class QLabel;
class QStatusBar;

namespace orvalis
{

// The two keyed panels of the main window's status bar: "MSG" for short
// progress messages and "DBINFO" for the database in use.
class StatusPanels : public QObject
{
    Q_OBJECT
public:
    explicit StatusPanels(QStatusBar *bar);

    void setMessage(const QString &text);
    QString message() const;

    // picture: "DISCDSC" (disconnected) or "DISCNET" (connected).
    void setDbInfo(const QString &text, const QString &picture, const QString &toolTip);
    QString dbInfoText() const;
    QString dbInfoPicture() const { return m_picture; }
    QString dbInfoToolTip() const;

    void setDbInfoClickable(bool enabled) { m_clickable = enabled; }
    bool dbInfoClickable() const { return m_clickable; }

signals:
    void dbInfoClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_msg = nullptr;
    QLabel *m_dbIcon = nullptr;
    QLabel *m_dbText = nullptr;
    QWidget *m_dbPanel = nullptr;
    QString m_picture;
    bool m_clickable = true;
};

} // namespace orvalis
