#pragma once

#include "report/ReportDataFiles.h"
#include "report/ui/RptDataDialogs.h"

#include <QObject>
#include <QPoint>

class QAbstractItemView;
class QMenu;
class QMimeData;

namespace orvalis
{

class ClsAnzini;
class ClsDatAnz;
class DbSession;
class GridTable;
class frmRpt;

// The report window's commands on the rows of its grid: the row ticks of
// column 0 and the menu "選択..." (F4), the menu "コピー" (F5) and the cell
// copy of the right button, "出力..." (F3) to text, CSV and report data
// files, and reading report data files from the file menu or by dropping
// them on the grid (one dropped workbook connects to it instead).
//
// Created by the window after its toolbar and menus; lives as its child.
class RptDataCommands : public QObject
{
    Q_OBJECT
public:
    RptDataCommands(frmRpt &window, ClsAnzini &settings, DbSession &session);

    QMenu *selectMenu() const { return m_selectMenu; }
    QMenu *copyMenu() const { return m_copyMenu; }
    // "表セル右クリック".
    QMenu *cellMenu() const { return m_cellMenu; }
    const LoadedDataFiles &loadedFiles() const { return m_loaded; }
    // The hidden label of loaded files.
    QString loadedFilesLabel() const { return m_loaded.labelText(); }

    // The commands, as the menus and keys run them.
    void saveToFile();
    void copyRows(bool tickedOnly);
    void copyCell(int row, int col);
    void loadDataFilesFromMenu();
    // Reading steps from the choice of append or replace on.
    void loadDataFiles(const QStringList &paths);
    // Files dropped on the grid.
    void dropFiles(const QStringList &paths);

signals:
    // Rows were read from report data files: the window's counters now show
    // totalCount on one page.
    void dataFilesLoaded(qint64 totalCount);
    // A dropped workbook is the open connection now (the new-report wizard
    // follows).
    void workbookConnected(const QString &file);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void writeChosenFile(const ExportFileChoice &choice);
    void writeGridFile(const ExportFileChoice &choice, const GridTable &grid, ClsDatAnz &def);
    void popupAtButton(QMenu *menu, const QString &key);
    QAbstractItemView *viewOf(QObject *viewport) const;
    static QStringList localFiles(const QMimeData *data);

    frmRpt &m_window;
    ClsAnzini &m_settings;
    DbSession &m_session;
    QMenu *m_selectMenu = nullptr;
    QMenu *m_copyMenu = nullptr;
    QMenu *m_cellMenu = nullptr;
    int m_cellRow = -1;
    int m_cellCol = -1;
    LoadedDataFiles m_loaded;
    qint64 m_fileTotal = 0; // the total count after the last files were read
};

} // namespace orvalis
