#pragma once

#include "analysis/CrossTable.h"
#include "definition/ClsCross.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QToolBar;

namespace orvalis
{

class AnalysisBuildRunner;
class ClsDatAnz;
class GridModel;
class GridView;
class StatusPanels;

// "クロス集計" result window: builds the cross table of piCross over piGrid
// on its first showing and shows it under a title strip; "PRINT" opens the
// print preview in mode "CROSS", "COPY" puts the table on the clipboard.
// Shown modally by the settings window.
class FrmCross : public QDialog
{
    Q_OBJECT
public:
    explicit FrmCross(QWidget *parent = nullptr);
    ~FrmCross() override;

    QString piTitle;
    ClsDatAnz *piDatAnz = nullptr;
    ClsCross piCross;
    const GridTable *piGrid = nullptr;
    bool piPrinterAvailable = false;
    bool piCapped = false; // the report's rows stopped at the read limit
    // The main window's status panels ("データ集計中..." while building).
    StatusPanels *piStatus = nullptr;

    // Builds the table (once; again after piCross changed) on a worker
    // thread, the window painted meanwhile with the hourglass, the status
    // text "データ集計中..." and the progress; false after a failure (the
    // message shown) or when the window was closed while building.
    bool build();
    bool building() const;
    void done(int result) override;
    const CrossTable &cross() const { return m_cross; }

    void copyTable();
    void printTable();

    QToolBar *Tbar = nullptr;
    QLabel *LblTitle = nullptr;
    QLabel *LblNotice = nullptr;
    GridView *FGrid = nullptr;
    QProgressBar *PrgBuild = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void columnResized(int col, int width);
    void rowResized(int row, int height);

    CrossTable m_cross;
    GridModel *m_model = nullptr;
    AnalysisBuildRunner *m_runner = nullptr;
    bool m_built = false;
};

} // namespace orvalis
