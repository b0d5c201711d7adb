#pragma once

#include <QDialog>

class QCalendarWidget;

namespace orvalis
{

// "カレンダー": a month calendar from which the user picks a date for a
// condition bound to the calendar. A click moves the focus to "選択(&S)",
// a double click chooses at once.
class FrmRtvWinCln : public QDialog
{
    Q_OBJECT
public:
    explicit FrmRtvWinCln(QWidget *parent = nullptr);

    // The condition's text; call before exec().
    void setDate(const QString &piDate);

    bool poCmdOK = false;
    QString poDate; // "yyyy/mm/dd"

    void CmdChooseClick();

    QCalendarWidget *Calendar = nullptr;
    QPushButton *CmdChoose = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace orvalis
