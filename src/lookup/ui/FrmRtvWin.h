#pragma once

#include "lookup/LookupPager.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace orvalis
{

class DbConnection;

// "検索ウィンドウ": the rows of a lookup-window definition in pages of 15,
// narrowed by one search field, from which the user chooses the row whose
// return column goes into a condition. The rows are paged by the database.
// Set the inputs, call start() and, when it returns true, exec().
class FrmRtvWin : public QDialog
{
    Q_OBJECT
public:
    explicit FrmRtvWin(DbConnection &connection, QWidget *parent = nullptr);
    ~FrmRtvWin() override;

    QString piRtvWinFileName;
    QString piRtnTblName, piRtnFldName;
    QString piDspTblName, piDspFldName;

    bool poCmdOK = false;
    QString poRtnValue; // raw value of the return column
    QString poDspValue; // formatted text of the display column

    // Loads the definition, builds the choosers and the grid and runs the
    // base statement. False (after telling the user) when the window
    // cannot be used: missing file, wrong binding, failing statement.
    bool start();

    // The window's commands, as its buttons run them.
    void CmdSearchClick();
    void CmdClearClick();
    void CmdChooseClick();
    void movePage(int move); // 0 first, 1 previous, 2 next, 3 last

    QComboBox *CmbFld = nullptr;
    QComboBox *CmbJkn = nullptr;
    QLineEdit *TxtValue = nullptr;
    QTableWidget *Grid = nullptr;
    QPushButton *CmdFirst = nullptr;
    QPushButton *CmdPrev = nullptr;
    QPushButton *CmdNext = nullptr;
    QPushButton *CmdLast = nullptr;
    QLabel *LblCut = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildOperators();
    bool runStatement(const QString &extra);
    void showPage();
    void headerPressed(int gridColumn);
    void gridMenu(const QPoint &pos);

    DbConnection &m_connection;
    ClsDatAnz m_def;
    LookupBinding m_binding;
    std::unique_ptr<LookupPager> m_pager;
    int m_lastOperator = 0;
    int m_operatorsFor = -1; // the field (column index) the operator list was built for
};

} // namespace orvalis
