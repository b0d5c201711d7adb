#pragma once

#include <QList>
#include <QWidget>

class QTableWidget;

namespace orvalis
{

class ClsDatAnz;

// The column list of the design windows: a definition's columns by display
// name, row r showing the column of Position r, deleted columns hidden.
// A pressed row can be dragged (it carries the definition column index
// like a heading of the report grid); a dragged condition row dropped on
// the list is reported, so the condition settings can delete it.
class UCols : public QWidget
{
    Q_OBJECT
public:
    struct Entry {
        int position = 0;
        QString srcName;
        QString dspName;
        int colIndex = 0; // definition column index (list order), 0: none
        bool deleted = false;
    };

    explicit UCols(QWidget *parent = nullptr);

    // Fills the list from the definition.
    void SetGrid(const ClsDatAnz &def);
    // Fills the list from entries (the column settings' current names).
    void SetEntries(QList<Entry> entries);

    QTableWidget *list() const { return m_list; }
    // The entry shown in a list row (0-based); null outside.
    const Entry *entryAt(int row) const;
    // The row showing Position `position`; -1 when none.
    int rowOfPosition(int position) const;

    // Mime type of a condition row dragged out of the condition grid.
    static QString conditionRowMimeType();

signals:
    // A data row was double-clicked: its Position.
    void DblClick(int position);
    // A mouse button was pressed on a row: its Position.
    void StartDrag(int position);
    // A condition row (its row number in the condition grid) was dropped here.
    void conditionRowDropped(int conditionRow);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTableWidget *m_list = nullptr;
    QList<Entry> m_entries; // in shown order
    int m_pressRow = -1;
    QPoint m_pressPos;
};

} // namespace orvalis
