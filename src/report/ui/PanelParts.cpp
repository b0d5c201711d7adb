/*
 * Builds the pieces a key-table panel shares: the reformat button, the setup of its table, and a
 * layout with a note-and-button row above the table. Every length is given in twips and goes
 * through TwipsToPixels, so it follows the widget's logical DPI.
 */
#include "report/ui/PanelParts.h"

#include "report/ui/PanelMetrics.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace orvalis
{

QPushButton *makeReformatButton(QWidget *panel)
{
    auto *button = new QPushButton(QStringLiteral("再表示(&R)"), panel);
    button->setObjectName(QStringLiteral("CmdReformat"));
    button->setToolTip(QStringLiteral("表を再表示します."));
    return button;
}

void setUpKeyTable(QTableWidget *table, int noColumn, int fieldColumn)
{
    table->verticalHeader()->hide();
    // At 96 logical DPI, 270 twips become qRound(270 * 96 / 1440) = 18 pixels.
    table->verticalHeader()->setDefaultSectionSize(TwipsToPixels(table, 270));
    table->horizontalHeader()->setHighlightSections(false);
    // At 96 DPI the two widths are 33 and 133 pixels.
    table->setColumnWidth(noColumn, TwipsToPixels(table, 500));
    table->setColumnWidth(fieldColumn, TwipsToPixels(table, 2000));
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
}

void layOutPanel(QWidget *panel, QLabel *note, QPushButton *button, QTableWidget *table)
{
    auto *top = new QHBoxLayout;
    // Stretch 1 gives the note all the spare width, so the button keeps its natural size at the
    // right.
    top->addWidget(note, 1);
    top->addWidget(button);
    auto *layout = new QVBoxLayout(panel);
    const int margin = TwipsToPixels(panel, 60);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addLayout(top);
    // Stretch 1 gives the table all the height left below the top row.
    layout->addWidget(table, 1);
}

} // namespace orvalis
