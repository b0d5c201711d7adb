/*
 * Builds the bar under the grid: two arrow buttons for the splitter, the count label, and four
 * page buttons laid out as first, previous, page label, next, last. Clicks are passed on only as
 * pageRequested with the CmdPage index and splitterRequested with the arrow's direction.
 */
#include "report/ui/RptPageBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace orvalis
{

RptPageBar::RptPageBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PageBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    LblCount = new QLabel(this);
    LblCount->setObjectName(QStringLiteral("LblCount"));
    LblCount->setMinimumWidth(160);
    LblPage = new QLabel(this);
    LblPage->setObjectName(QStringLiteral("LblPage"));
    LblPage->setMinimumWidth(140);
    for (int i = 0; i < 2; ++i) {
        UpDown1[i] = new QToolButton(this);
        UpDown1[i]->setObjectName(i == 0 ? QStringLiteral("UpDown1Up") : QStringLiteral("UpDown1Down"));
        UpDown1[i]->setArrowType(i == 0 ? Qt::UpArrow : Qt::DownArrow);
        UpDown1[i]->setAutoRaise(true);
        UpDown1[i]->setFocusPolicy(Qt::NoFocus);
        // Index 0 is the up arrow, so it asks for the splitter's top position.
        connect(UpDown1[i], &QToolButton::clicked, this, [this, i] { emit splitterRequested(i == 0); });
        layout->addWidget(UpDown1[i]);
    }
    layout->addWidget(LblCount);
    layout->addStretch();
    // Visual order: first, previous, page label, next, last.
    const QString captions[4] = {QString(), QString(), QStringLiteral("|▲"), QStringLiteral("▼|")};
    for (int i = 0; i < 4; ++i) {
        CmdPage[i] = new QPushButton(captions[i], this);
        CmdPage[i]->setObjectName(QStringLiteral("CmdPage%1").arg(i));
        // All page buttons start disabled.
        CmdPage[i]->setEnabled(false);
        CmdPage[i]->setFocusPolicy(Qt::TabFocus);
        connect(CmdPage[i], &QPushButton::clicked, this, [this, i] { emit pageRequested(i); });
    }
    CmdPage[0]->setMinimumWidth(90);
    CmdPage[1]->setMinimumWidth(90);
    // Added in visual order 2, 0, label, 1, 3, while each index keeps its meaning in
    // pageRequested.
    layout->addWidget(CmdPage[2]);
    layout->addWidget(CmdPage[0]);
    layout->addWidget(LblPage, 0, Qt::AlignCenter);
    LblPage->setAlignment(Qt::AlignCenter);
    layout->addWidget(CmdPage[1]);
    layout->addWidget(CmdPage[3]);
}

} // namespace orvalis
