#pragma once

#include "report/SortPanelRules.h"

#include <QColor>
#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace orvalis
{

class ClsDatAnz;

// The sort panel of the tab " 並び替え ": its note, 16 key rows ("項目",
// "順序", "ｸﾞﾙｰﾌﾟ表示", "小計をとる") and the button "再表示(&R)".
//
// Bound to a definition (setDefinition), the panel applies every change to
// the definition's sort records itself (ApplySortRowChange, AddSortKeyByDrop,
// its menu) and then raises sortChanged() with the grid column moves made;
// the window repeats the moves in its grid and refills the totals panel. The
// window does not apply the records again.
class USrt : public QWidget
{
    Q_OBJECT

public:
    // Grid columns of the key table.
    enum Column { ColNo = 0, ColField, ColOrder, ColGroup, ColTotal, ColTblName, ColSrcName, ColCount };

    explicit USrt(QWidget *parent = nullptr);
    ~USrt() override;

    void setDefinition(ClsDatAnz *def);
    ClsDatAnz *definition() const { return m_def; }

    // Rebuilds the panel from the definition: Inz, every column whose
    // Visible is not 2 appended to the "項目" list, sort record i in row i.
    void Rebuild();

    // --- panel operations ------------------------------------------------
    void Inz();
    void SetCmbFld(const QString &dspName, const QString &tblName, const QString &srcName);
    void DefFld(int row, const ClsDatAnzSrt &record);
    int GetIndexByXY(const QPoint &pos) const; // pos in panel coordinates; 0 outside the key rows
    void SetRowForeColor(int row, const QColor &color = {}); // invalid: the normal colour

    // The record a row shows (SortTyp 0 and no column when empty).
    ClsDatAnzSrt rowRecord(int row) const;

    // The sort menu "並び替え表" for a key row (0: the header row, first item
    // disabled). Runs modally; the row is red while it is open.
    void showSortMenu(int row, const QPoint &globalPos);

    QTableWidget *table() const { return m_table; }
    QPushButton *reformatButton() const { return m_cmdReformat; }

signals:
    // The definition's sort records changed; moves are the grid column moves
    // made for grouping (in order).
    void sortChanged(const QList<orvalis::ColumnMove> &moves);
    // "再表示(&R)": re-apply sorting, merging and totals to the grid's rows.
    void reformatRequested();
    void MouseDown(int row, int column, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    struct Field {
        QString dspName, tblName, srcName;
    };

    void onItemChanged(QTableWidgetItem *item);
    void onFieldChanged(int row);
    void setRowEditable(int row, bool editable);
    void clearRow(int row);
    void applyRow(int row);
    void runMenuItem(int row, int item);
    int rowOfField(const QString &tblName, const QString &srcName, int except) const;
    int px(int twips) const;

    ClsDatAnz *m_def = nullptr;
    QLabel *m_note = nullptr;
    QTableWidget *m_table = nullptr;
    QPushButton *m_cmdReformat = nullptr;
    QList<Field> m_fields;
    bool m_filling = false;
};

} // namespace orvalis
