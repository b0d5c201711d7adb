#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QListWidget;
class QTabWidget;
class QTableWidget;

namespace orvalis
{

class DbConnection;

// "検索ウィンドウの設定": binds a search condition, in two steps, to a
// lookup-window definition (step 1: the file) and its return and display
// columns (step 2); or to the calendar; or clears the binding.
class FrmSltRtvWin : public QDialog
{
    Q_OBJECT
public:
    // connection: the open connection for "新規作成(&A)...", or null.
    FrmSltRtvWin(const QString &folder, DbConnection *connection, QWidget *parent = nullptr);

    // Inputs; call prepare() after setting them.
    QString piSltFileNm, piSltRtnTbl, piSltRtnFld, piDspRtnTbl, piDspRtnFld;
    QString PiSrcDspNam;
    QString PiSrcFldTyp;
    // "新規作成(&A)...": runs the new-lookup wizard; the written file, or
    // empty when cancelled. Unset: the button is disabled.
    std::function<QString()> newLookupWindow;

    bool poCmdOK = false;
    bool poCmdClr = false;
    QString poSltFileNm, poSltRtnTbl, poSltRtnFld, poDspRtnTbl, poDspRtnFld;

    void prepare();

    // The commands, as the buttons run them.
    void CmdNextClick();
    void CmdBackClick();
    void CmdFinishClick();
    void CmdClearClick();
    void CmdCalendarClick();
    void CmdNewClick();
    // Ticks column 4 (戻り項目) or 5 (表示項目) of a row, clearing it elsewhere.
    void tick(int row, int column, bool on);

    enum Col { ColNo = 0, ColTbl, ColSrc, ColName, ColReturn, ColDisplay, ColCount };

    QTabWidget *TabSteps = nullptr;
    QLabel *LblHelp = nullptr;
    QLabel *LblStep = nullptr;
    QListWidget *LstFiles = nullptr;
    QTableWidget *GrdCols = nullptr;
    QPushButton *CmdClear = nullptr;
    QPushButton *CmdCalendar = nullptr;
    QPushButton *CmdNew = nullptr;
    QPushButton *CmdBack = nullptr;
    QPushButton *CmdNext = nullptr;
    QPushButton *CmdFinish = nullptr;

private:
    void fillFiles();
    void showStep(int step);
    void fillColumns();
    void message(const QString &text);

    QString m_folder;
    DbConnection *m_connection;
    bool m_ticking = false;
};

} // namespace orvalis
