/*
 * Shows a ranking analysis as a chart over its table. build() computes a RankingTable on the
 * AnalysisBuildRunner worker from local copies of the inputs, moves it into m_rank, which the grid
 * model reads, derives m_data for the charts and draws the bar graph. drawBar and drawPie each
 * replace the chart view's chart from m_data and set m_pie, which showNotice uses to decide
 * whether to add the pie's notice. Printing and copying read m_rank.table and a grab of the chart
 * view.
 */
#include "analysis/ui/FrmGraph.h"

#include "analysis/ui/AnalysisBuildRunner.h"
#include "print/ui/frmXlsRpt.h"
#include "report/ui/GridFont.h"
#include "report/ui/GridModel.h"
#include "report/ui/GridView.h"
#include "shell/ui/MessageSink.h"
#include "shell/ui/ShellDialogs.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QMenu>
#include <QPieSeries>
#include <QPieSlice>
#include <QPointer>
#include <QProgressBar>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QValueAxis>

namespace orvalis
{

FrmGraph::FrmGraph(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmGraph"));
    setWindowTitle(tr("ランキング分析"));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    Tbar = new QToolBar(this);
    Tbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each toolbar action gets an object name such as PRINT or COPY, so it can be found by name.
    const auto action = [this](const char *key, const QString &text) {
        QAction *a = Tbar->addAction(text);
        a->setObjectName(QLatin1String(key));
        return a;
    };
    connect(action("PRINT", tr("印刷...")), &QAction::triggered, this, &FrmGraph::printGraph);
    QAction *copy = action("COPY", tr("コピー..."));
    connect(action("BARGRAPH", tr("棒グラフ")), &QAction::triggered, this, &FrmGraph::drawBar);
    connect(action("PIEGRAPH", tr("円グラフ")), &QAction::triggered, this, &FrmGraph::drawPie);
    MnuCopy = new QMenu(this);
    MnuCopy->setObjectName(QStringLiteral("MnuCopy"));
    QAction *copyTableItem = MnuCopy->addAction(tr("表をコピー"));
    copyTableItem->setObjectName(QStringLiteral("MnuCopyTable"));
    QAction *copyGraphItem = MnuCopy->addAction(tr("グラフをコピー"));
    copyGraphItem->setObjectName(QStringLiteral("MnuCopyGraph"));
    connect(copyTableItem, &QAction::triggered, this, &FrmGraph::copyTable);
    connect(copyGraphItem, &QAction::triggered, this, &FrmGraph::copyGraph);
    // The copy action only pops up MnuCopy: under its toolbar button when one exists, else at the
    // pointer.
    connect(copy, &QAction::triggered, this, [this, copy] {
        QWidget *button = Tbar->widgetForAction(copy);
        MnuCopy->popup(button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
    });
    layout->addWidget(Tbar);

    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Chart = new QChartView(Splitter);
    Chart->setObjectName(QStringLiteral("Chart"));
    Chart->setRenderHint(QPainter::Antialiasing);
    auto *lower = new QWidget(Splitter);
    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    LblNotice = new QLabel(lower);
    LblNotice->setObjectName(QStringLiteral("LblNotice"));
    LblNotice->setStyleSheet(QStringLiteral("color: #b00000;"));
    LblNotice->hide();
    lowerLayout->addWidget(LblNotice);
    FGrid = new GridView(lower);
    FGrid->setObjectName(QStringLiteral("FGrid"));
    // The model holds the address of m_rank.table; build() move-assigns into m_rank, so that
    // address stays the same.
    m_model = new GridModel(&m_rank.table, this);
    FGrid->setGridModel(m_model);
    lowerLayout->addWidget(FGrid, 1);
    PrgBuild = new QProgressBar(lower);
    PrgBuild->setObjectName(QStringLiteral("PrgBuild"));
    PrgBuild->setRange(0, 100);
    PrgBuild->hide();
    lowerLayout->addWidget(PrgBuild);
    m_runner = new AnalysisBuildRunner(this);
    connect(m_runner, &AnalysisBuildRunner::progress, PrgBuild, &QProgressBar::setValue);
    Splitter->setChildrenCollapsible(false);
    // While dragging, a bar follows the pointer; the halves change on release.
    Splitter->setOpaqueResize(false);
    Chart->setMinimumHeight(GridView::twipsToPixels(500, logicalDpiY()));
    lower->setMinimumHeight(GridView::twipsToPixels(500, logicalDpiY()));
    layout->addWidget(Splitter, 1);
    setMinimumWidth(GridView::twipsToPixels(3000, logicalDpiX()));
    resizeWithinScreen(this, QSize(900, 700));
    // Initial heights: 380 pixels for the graph and 300 for the table part.
    Splitter->setSizes({380, 300});
}

FrmGraph::~FrmGraph()
{
    m_runner->stop();
    // The view and model go before the table they read.
    delete FGrid;
    delete m_model;
}

bool FrmGraph::building() const
{
    return m_runner->running();
}

void FrmGraph::closeEvent(QCloseEvent *event)
{
    // A close stops any running build instead of letting it go on after the window is gone.
    m_runner->stop();
    QDialog::closeEvent(event);
}

QChart *FrmGraph::chart() const
{
    return Chart->chart();
}

bool FrmGraph::build()
{
    // Without a definition or grid nothing is built, and a call made while a build runs is
    // refused, not queued.
    if (!piDatAnz || !piGrid || m_runner->running())
        return false;
    // Built on a worker into a table of its own, shown once complete; the
    // report grid cannot change while the build runs.
    PrgBuild->reset();
    PrgBuild->show();
    auto built = std::make_shared<RankingTable>();
    built->capped = piCapped;
    const GridTable &grid = *piGrid;
    const ClsDatAnz &def = *piDatAnz;
    // The lambda captures these locals by reference; that works because run() returns only once
    // the build has ended and gives its result.
    const ClsRanking setting = piRanking;
    const double unit = CharWidth();
    QPointer<FrmGraph> self(this);
    const bool ok = m_runner->run(
        [&](const BuildControl &control) { return built->build(grid, def, setting, unit, &control); });
    // self is null if the window was deleted during run(), and then no member may be touched.
    if (!self)
        return false; // closed while building
    PrgBuild->hide();
    m_rank = std::move(*built);
    // After the move, the listener is set to m_model again and the model is reset, so the grid
    // shows the new rows and columns.
    m_rank.table.setListener(m_model);
    m_model->gridReset();
    // A cancelled build stays silent: the table is installed, but no message or graph follows.
    if (!ok && m_rank.error == analysisCancelledText())
        return false;
    if (!ok) {
        showMessage(this, QMessageBox::Critical, windowTitle(),
                    tr("次のエラーのため処理を続行することができません。") + QLatin1Char('\n') +
                        m_rank.error);
        return false;
    }
    // Chart data is derived only after a successful build; after a failure m_data keeps what the
    // previous build left.
    m_data = RankingChartData::fromTable(m_rank);
    drawBar();
    return true;
}

void FrmGraph::drawBar()
{
    m_pie = false;
    // A new chart is built each time: one bar set per series, colored by series index, categories
    // from pointLabels, and a value axis whose labels are whole numbers (1234.6 shows as 1235).
    auto *chart = new QChart;
    chart->setTitle(m_data.header);
    auto *series = new QBarSeries;
    for (int s = 0; s < m_data.series.size(); ++s) {
        auto *set = new QBarSet(m_data.series[s].label);
        set->setColor(rankingChartColor(s));
        for (double v : m_data.series[s].values)
            *set << v;
        series->append(set);
    }
    chart->addSeries(series);
    auto *axisX = new QBarCategoryAxis;
    axisX->append(m_data.pointLabels);
    chart->addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisX);
    auto *axisY = new QValueAxis;
    axisY->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
    chart->legend()->setAlignment(Qt::AlignBottom);
    // QChartView::setChart does not delete the previous chart, so it is deleted here after the
    // swap.
    QChart *old = Chart->chart();
    Chart->setChart(chart);
    delete old;
    showNotice();
}

void FrmGraph::drawPie()
{
    m_pie = true;
    auto *chart = new QChart;
    chart->setTitle(m_data.header);
    auto *series = new QPieSeries;
    // Slices are colored by position from the same palette as the bar sets, so slice 0 and series
    // 0 share a color.
    for (int i = 0; i < m_data.slices.size(); ++i) {
        QPieSlice *slice = series->append(m_data.slices[i].label, m_data.slices[i].value);
        slice->setColor(rankingChartColor(i));
        slice->setLabelVisible(true);
    }
    // The pie takes 60% of the plot area, which leaves room for the visible slice labels.
    series->setPieSize(0.6);
    chart->addSeries(series);
    chart->legend()->setAlignment(Qt::AlignRight);
    QChart *old = Chart->chart();
    Chart->setChart(chart);
    delete old;
    showNotice();
}

void FrmGraph::showNotice()
{
    QStringList lines;
    if (!m_rank.notice().isEmpty())
        lines << m_rank.notice();
    // The pie's own notice appears only while the pie is shown; drawing the bars again drops it.
    if (m_pie && !m_data.pieNotice().isEmpty())
        lines << m_data.pieNotice();
    LblNotice->setText(lines.join(QLatin1Char('\n')));
    LblNotice->setVisible(!lines.isEmpty());
}

void FrmGraph::copyTable()
{
    QApplication::clipboard()->setText(analysisCopyText(m_rank.table));
}

void FrmGraph::copyGraph()
{
    // The graph is copied as the view's current rendering, at its on-screen size.
    QApplication::clipboard()->setImage(Chart->grab().toImage());
}

void FrmGraph::printGraph()
{
    if (!piDatAnz)
        return;
    frmXlsRpt preview(this);
    preview.piMode = QStringLiteral("GRAPH");
    // The print title is taken from the built table.
    preview.piPrnTitle = m_rank.title;
    preview.piDatAnz = piDatAnz;
    preview.piGrid = &m_rank.table;
    const QImage picture = Chart->grab().toImage();
    preview.piGraph = picture;
    // Pixels are turned into millimetres using the horizontal DPI for both sides: at 96 dpi an
    // 800×600 view gives about 211.7×158.8 mm.
    const double mmPerPixel = 25.4 / logicalDpiX();
    preview.piGraphSizeMm = QSizeF(Chart->width() * mmPerPixel, Chart->height() * mmPerPixel);
    preview.piPrinterAvailable = piPrinterAvailable;
    preview.exec();
}

} // namespace orvalis
