/*
 * Builds a modal month calendar and reports the chosen day as text through poCmdOK and poDate. The
 * constructor lays out the calendar and the two buttons, then resets the state with an empty date.
 * setDate opens the calendar on the day CalendarStartDate derives from the condition's text.
 * Choosing, by the button or by a double click on a day, stores CalendarDateText of the selected
 * date and accepts; cancelling rejects and leaves poCmdOK false.
 */
#include "lookup/ui/FrmRtvWinCln.h"

#include "lookup/CalendarStart.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QTableView>

namespace orvalis
{

FrmRtvWinCln::FrmRtvWinCln(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("カレンダー"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    Calendar = new QCalendarWidget(this);
    Calendar->setObjectName(QStringLiteral("Calendar"));
    Calendar->setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    // Days before year 100 or after 9999 can be neither selected nor paged to.
    Calendar->setMinimumDate(QDate(100, 1, 1));
    Calendar->setMaximumDate(QDate(9999, 12, 31));
    Calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    layout->addWidget(Calendar);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    CmdChoose = new QPushButton(QStringLiteral("選択(&S)"), this);
    CmdChoose->setObjectName(QStringLiteral("CmdChoose"));
    CmdChoose->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("キャンセル(&C)"), this);
    cancel->setObjectName(QStringLiteral("CmdCancel"));
    cancel->setAutoDefault(false);
    buttons->addWidget(CmdChoose);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(CmdChoose, &QPushButton::clicked, this, &FrmRtvWinCln::CmdChooseClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A single click only selects and moves the focus, so Enter then chooses through the default
    // button.
    connect(Calendar, &QCalendarWidget::clicked, this, [this] { CmdChoose->setFocus(); });
    // The day table reports double clicks on its viewport.
    if (auto *view = Calendar->findChild<QTableView *>())
        view->viewport()->installEventFilter(this);
    // Resets poCmdOK and poDate and places the calendar even if the caller never calls setDate.
    setDate({});
}

void FrmRtvWinCln::setDate(const QString &piDate)
{
    poCmdOK = false;
    poDate.clear();
    const QDate day = CalendarStartDate(piDate);
    Calendar->setSelectedDate(day);
    Calendar->setCurrentPage(day.year(), day.month());
}

void FrmRtvWinCln::CmdChooseClick()
{
    poDate = CalendarDateText(Calendar->selectedDate());
    poCmdOK = true;
    accept();
}

bool FrmRtvWinCln::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        // Let the calendar select the day under the pointer first.
        const bool handled = QDialog::eventFilter(watched, event);
        // Queued because the filter runs before the day table sees the double click; a direct call
        // would read the previously selected day.
        QMetaObject::invokeMethod(this, &FrmRtvWinCln::CmdChooseClick, Qt::QueuedConnection);
        return handled;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace orvalis
