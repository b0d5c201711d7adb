#pragma once

#include <QDialog>

class QTableWidget;

namespace orvalis
{

class DbConnection;

// "リスト値の設定 -": the list of values of one condition, typed in or read
// from the column's distinct values in the database.
class FrmSelsListVal : public QDialog
{
    Q_OBJECT
public:
    explicit FrmSelsListVal(QWidget *parent = nullptr);

    QString piDspName;
    QString piTblName;
    QString piSrcName;
    QString piFromText; // the report's FROM text, where piTblName may be an alias
    QString piListVal;
    // The open connection, or null when none is open.
    DbConnection *piConnection = nullptr;
    bool poCmdOK = false;
    QString poListVal;

    // Fills the window from the inputs (call before showing).
    void Prepare();

    QTableWidget *FGrid = nullptr;
    QPushButton *CmdData = nullptr;
    QPushButton *CmdClear = nullptr;

    // "データ参照し作成", "クリア", OK and the row menu's items.
    void CmdDataClick();
    void CmdClearClick();
    void CmdOKClick();
    void insertRow(int row);
    void removeRow(int row);
    // The texts of rows 1.. (the grid's data rows).
    QStringList rowTexts() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_firstShow = true;
    void setRows(const QStringList &texts);
    void showRowMenu(int row, const QPoint &globalPos);
};

} // namespace orvalis
