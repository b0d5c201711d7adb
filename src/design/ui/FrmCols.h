#pragma once

#include "design/ColumnSheet.h"

#include <QDialog>

class QTableWidget;

namespace orvalis
{

class DefinitionEdit;

// "表項目の設定": the report's columns in one table — display name, width in
// characters, format, alignment, shown or hidden, order, deletion — and its
// formula columns through the name dialog and the formula editor. Works on
// the edit's working copy; OK writes the table into it, Cancel leaves it.
class FrmCols : public QDialog
{
    Q_OBJECT
public:
    // Table columns.
    enum Col {
        ColNo = 0,
        ColHandle,
        ColTbl,
        ColSrc,
        ColName,
        ColDigits,
        ColFormat,
        ColAlign,
        ColShown,
        ColType,
        ColFormula,
        ColCount
    };

    // charWidth: the character unit of the report grid (1/1440 inch).
    FrmCols(DefinitionEdit &edit, double charWidth, QWidget *parent = nullptr);

    bool poCmdOK = false;
    bool poDltFg = false;

    QTableWidget *FGrid = nullptr;
    QPushButton *CmdAdd = nullptr;
    QPushButton *CmdEdit = nullptr;
    QPushButton *CmdOK = nullptr;
    QPushButton *CmdCancel = nullptr;

    const ColumnSheet &sheet() const { return m_sheet; }

    // The commands of the window, as its buttons, menus and drags run them.
    void CmdAddClick();
    void CmdEditClick();
    void CmdOKClick();
    // Drops the dragged data row `from` on row `to` (table rows, 0-based).
    void dragRow(int from, int to);
    // "削除する(&D)" on a row: warns first when something uses the column.
    void deleteRow(int row);
    // "すべて表示ONにする(&Y)" / "すべて表示OFFにする(&N)".
    void setAllShown(bool shown);
    // The menus "行処理" (on a data row) and "列処理" (on the header of "表示").
    void showRowMenu(int row, const QPoint &globalPos);
    void showColumnMenu(const QPoint &globalPos);
    void undo();
    void redo();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Opens a little above the middle of the screen.
    void showEvent(QShowEvent *event) override;

private:
    void fill();
    void setCell(int row, int col, const QString &text);
    void onItemChanged(int row, int col);
    void openEditor(int row, const QString &name, int mode);
    void updateButtons();
    void moveOnAfterEnter();
    template <typename Edit> void change(const QString &text, Edit edit);

    DefinitionEdit &m_edit;
    double m_cw;
    ColumnSheet m_sheet;
    bool m_filling = false;
    bool m_firstShow = true;
    int m_dragRow = -1;
};

} // namespace orvalis
