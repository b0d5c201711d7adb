#pragma once

#include "design/ConditionSheet.h"

#include <QDialog>

class QTableWidget;

namespace orvalis
{

class DbConnection;
class DefinitionEdit;
class UCols;

// "検索条件の設定": the report's search conditions in one table — column,
// format, operator, initial values, list of values, lookup binding,
// required and hidden — with the report's columns at the left to add from.
// Works on the edit's working copy; OK writes the table into it.
class FrmSels : public QDialog
{
    Q_OBJECT
public:
    enum Col {
        ColNo = 0,
        ColSelect,
        ColTbl,
        ColSrc,
        ColName,
        ColFormat,
        ColKind,
        ColValue1,
        ColValue2,
        ColList,
        ColLookup,
        ColRequired,
        ColHidden,
        ColCount
    };

    // connection: the open connection for "データ参照し作成", or null.
    FrmSels(DefinitionEdit &edit, DbConnection *connection, QWidget *parent = nullptr);

    bool poCmdOK = false;

    UCols *Cols = nullptr;
    QTableWidget *FGrid = nullptr;
    QPushButton *CmdAdd = nullptr;
    QPushButton *CmdDelete = nullptr;

    const ConditionSheet &sheet() const { return m_sheet; }

    // The commands as the buttons and drags run them.
    void chooseColumn(int position); // a press on the column list
    void CmdAddClick();
    void CmdDeleteClick();
    void CmdOKClick();
    // A column of the list dropped on the table (definition column index).
    void addColumnIndex(int colIndex);
    void moveRow(int from, int to);
    void removeRow(int row);
    // The "..." of "リスト値" on a row.
    void editListValues(int row);
    void undo();
    void redo();

    // The text the table shows for a condition whose column is gone.
    static QString goneMarker();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Opens a little above the middle of the screen.
    void showEvent(QShowEvent *event) override;

private:
    void fill();
    void setCell(int row, int col, const QString &text);
    void onItemChanged(int row, int col);
    QString typeOf(int row) const;
    template <typename Edit> void change(const QString &text, Edit edit);

    DefinitionEdit &m_edit;
    DbConnection *m_connection;
    ConditionSheet m_sheet;
    int m_chosenColumn = 0; // definition column index chosen in the list
    bool m_filling = false;
    bool m_firstShow = true;
    int m_pressRow = -1;
    QPoint m_pressPos;
};

} // namespace orvalis
