#pragma once

#include "analysis/RankingChart.h"
#include "analysis/RankingTable.h"
#include "definition/ClsRanking.h"

#include <QDialog>

class QChart;
class QChartView;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QToolBar;

namespace orvalis
{

class AnalysisBuildRunner;
class ClsDatAnz;
class GridModel;
class GridView;

// "ランキング分析" result window: the ranking table of piRanking over piGrid
// below its graph (bar graph first; "BARGRAPH" and "PIEGRAPH" redraw), a
// splitter between them. "PRINT" opens the print preview in mode "GRAPH"
// with the graph as a picture; "COPY" offers "表をコピー" and
// "グラフをコピー". Non-modal; one per report window.
class FrmGraph : public QDialog
{
    Q_OBJECT
public:
    explicit FrmGraph(QWidget *parent = nullptr);
    ~FrmGraph() override;

    ClsDatAnz *piDatAnz = nullptr;
    ClsRanking piRanking;
    const GridTable *piGrid = nullptr;
    bool piPrinterAvailable = false;
    bool piCapped = false; // the report's rows stopped at the read limit

    // Builds the table on a worker thread (the windows painted meanwhile,
    // the hourglass and the progress shown) and draws the bar graph; false
    // after the message, or when the window was closed while building.
    bool build();
    bool building() const;
    void drawBar();
    void drawPie();
    bool pieShown() const { return m_pie; }
    void copyTable();
    void copyGraph();
    void printGraph();
    const RankingTable &ranking() const { return m_rank; }
    const RankingChartData &chartData() const { return m_data; }
    QChart *chart() const;

    QToolBar *Tbar = nullptr;
    QMenu *MnuCopy = nullptr;
    QChartView *Chart = nullptr;
    QLabel *LblNotice = nullptr;
    GridView *FGrid = nullptr;
    QSplitter *Splitter = nullptr;
    QProgressBar *PrgBuild = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showNotice();

    RankingTable m_rank;
    RankingChartData m_data;
    GridModel *m_model = nullptr;
    AnalysisBuildRunner *m_runner = nullptr;
    bool m_pie = false;
};

} // namespace orvalis
