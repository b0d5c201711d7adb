#pragma once

#include "design/ExternalView.h"

#include <QDialog>

#include <functional>

class QAction;
class QTableWidget;

namespace orvalis
{

class FrmTables;
class UTbl;
class LinkCanvas;

// "外部ビュー": the join designer. Table boxes with their fields, links
// drawn by dropping a field on a field of another box, the link grid, and
// the view file written as [QRY] SQLCMD and TABLE.
class FrmTblLinks : public QDialog
{
    Q_OBJECT
public:
    // pParForm lends the table list and SetTblFlds; dbKind shapes the join
    // text; defFolder is where the save dialog starts.
    FrmTblLinks(FrmTables &pParForm, const QString &pLViewNm, const QString &dbKind, const QString &defFolder,
                QWidget *parent = nullptr);
    ~FrmTblLinks() override;

    QString pRtnFileName; // file name of the last file saved, "" when none
    QString pRtnPathFile;

    ClsTbls &pTbls() { return m_tbls; }
    bool modified() const { return m_modified; }

    // The commands as the toolbar and the boxes run them.
    // Adds the named database tables (a second copy gets name_2, ...).
    void addTables(const QStringList &names);
    // Links a field to a field of another box; false (with the message) when refused.
    bool linkFields(const QString &fromTable, const QString &fromField, const QString &toTable,
                    const QString &toField);
    void setFieldTicked(const QString &table, const QString &field, bool ticked);
    // "テーブルクリア".
    void clearTable(const QString &table);
    // "クリア" of a link's line.
    void clearLink(int index);
    // Join kind of a grid row: 1 両方に存在 (INNER), 2 全て：該当分 (LEFT).
    // choice 1 両方に存在 (INNER), 2 全て：該当分 (LEFT), 3 該当分：全て
    // (RIGHT); set on every link to the same table.
    void setLinkKind(int index, int choice);
    static int kindChoice(const QString &houkou);
    // "定義の保存" to path (the save dialog's answer); false when refused.
    bool saveTo(const QString &path);
    void CmdSaveClick();
    void CmdAddClick();
    void setUsedOnly(bool on);
    // "閉じる" and the close box: asks first while there are unsaved changes.
    void reject() override;

    // Replaces the table picker (the tests tick tables without a modal loop).
    std::function<QStringList(QList<ClsTblListItem> &)> pickTables;

    QTableWidget *FGridLinks = nullptr;
    QAction *CmdUsedOnly = nullptr;
    LinkCanvas *Canvas = nullptr;

    // The box of a table, or null.
    UTbl *box(const QString &table) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuildBoxes();
    UTbl *createBox(const ClsTblFlds &table, int k);
    void refillLinkGrid();
    void changed();
    bool confirmClose();

    FrmTables &m_wizard;
    QString m_dbKind;
    QString m_defFolder;
    ClsTbls m_tbls;
    QList<UTbl *> m_boxes;
    bool m_modified = false;
    bool m_firstShow = true;
    bool m_filling = false;
};

} // namespace orvalis
