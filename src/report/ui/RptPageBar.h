#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace orvalis
{

// The bar under the grid: the four page buttons (`CmdPage` 0 previous,
// 1 next, 2 "|▲" first, 3 "▼|" last), the count label and the page label.
class RptPageBar : public QWidget
{
    Q_OBJECT
public:
    explicit RptPageBar(QWidget *parent = nullptr);

    QPushButton *CmdPage[4] = {nullptr, nullptr, nullptr, nullptr};
    QLabel *LblCount = nullptr;
    QLabel *LblPage = nullptr;
    // `UpDown1`: the splitter to its top or its lower position.
    QToolButton *UpDown1[2] = {nullptr, nullptr};

signals:
    // index as `CmdPage`: 0 previous, 1 next, 2 first, 3 last.
    void pageRequested(int index);
    // true: up (the splitter's minimum), false: down (its lower position).
    void splitterRequested(bool up);
};

} // namespace orvalis
