#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace orvalis
{

class ClsDatAnz;

// The totals panel of the tab " 集計項目 ": its note, one row per definition
// column in grid position order with the total method list, and the button
// "再表示(&R)". Rows of non-numeric columns are grey and cannot be edited;
// rows of columns whose Visible is 2 are hidden.
//
// Bound to a definition, the panel stores a chosen method as the column's
// ToTalFlg itself and then raises ChgData.
class UKei : public QWidget
{
    Q_OBJECT

public:
    enum Column { ColNo = 0, ColField, ColMethod, ColTblName, ColSrcName, ColFldType, ColCount };

    explicit UKei(QWidget *parent = nullptr);
    ~UKei() override;

    void setDefinition(ClsDatAnz *def);
    ClsDatAnz *definition() const { return m_def; }

    // Fills the rows from the bound definition (after column moves, column
    // settings and sort changes).
    void SetGrid();

    // The method code shown in a row (1-based), -1 outside the rows.
    int methodOfRow(int row) const;

    QTableWidget *table() const { return m_table; }
    QPushButton *reformatButton() const { return m_cmdReformat; }

signals:
    // A method was chosen for a numeric row (row 1-based).
    void ChgData(int code, const QString &srcName, const QString &tblName, int row);
    void reformatRequested();

private:
    void onItemChanged(QTableWidgetItem *item);
    int px(int twips) const;

    ClsDatAnz *m_def = nullptr;
    QLabel *m_note = nullptr;
    QTableWidget *m_table = nullptr;
    QPushButton *m_cmdReformat = nullptr;
    bool m_filling = false;
};

} // namespace orvalis
