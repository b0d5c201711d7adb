#pragma once

#include "db/DbSchema.h"

#include <QDialog>

class QRadioButton;
class QTableWidget;

namespace orvalis
{

// "テーブルの追加": ticks tables or views of the database's list.
class FrmTableSlt : public QDialog
{
    Q_OBJECT
public:
    FrmTableSlt(const QString &pCaption, QList<ClsTblListItem> &pTblList, QWidget *parent = nullptr);

    bool pRtnSts = false; // true after "ＯＫ"

    QRadioButton *OptTable = nullptr;
    QRadioButton *OptView = nullptr;
    QTableWidget *LstTables = nullptr;

    // Ticks the entry of that name (as a click on its box does).
    bool tick(const QString &name);
    void CmdOKClick();

private:
    void showKind(bool views);

    QList<ClsTblListItem> &m_list;
};

} // namespace orvalis
