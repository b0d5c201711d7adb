#include "analysis/ui/FrmCross.h"

#include "analysis/ui/AnalysisBuildRunner.h"
#include "print/ui/frmXlsRpt.h"
#include "report/ui/GridFont.h"
#include "report/ui/GridModel.h"
#include "report/ui/GridView.h"
#include "shell/ui/MessageSink.h"
#include "shell/ui/ShellDialogs.h"
#include "shell/ui/StatusPanels.h"

#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QProgressBar>
#include <QToolBar>

namespace orvalis
{

FrmCross::FrmCross(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmCross"));
    setWindowTitle(tr("クロス集計"));
    auto *layout = new QVBoxLayout(this);
    Tbar = new QToolBar(this);
    Tbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction *print = Tbar->addAction(tr("印刷..."));
    print->setObjectName(QStringLiteral("PRINT"));
    QAction *copy = Tbar->addAction(tr("コピー"));
    copy->setObjectName(QStringLiteral("COPY"));
    connect(print, &QAction::triggered, this, &FrmCross::printTable);
    connect(copy, &QAction::triggered, this, &FrmCross::copyTable);
    layout->addWidget(Tbar);
    LblTitle = new QLabel(this);
    LblTitle->setObjectName(QStringLiteral("LblTitle"));
    LblTitle->setStyleSheet(QStringLiteral("font-weight: bold; padding: 4px;"));
    layout->addWidget(LblTitle);
    LblNotice = new QLabel(this);
    LblNotice->setObjectName(QStringLiteral("LblNotice"));
    LblNotice->setStyleSheet(QStringLiteral("color: #b00000;"));
    LblNotice->hide();
    layout->addWidget(LblNotice);
    FGrid = new GridView(this);
    FGrid->setObjectName(QStringLiteral("FGrid"));
    m_model = new GridModel(&m_cross.table, this);
    FGrid->setGridModel(m_model);
    layout->addWidget(FGrid, 1);
    PrgBuild = new QProgressBar(this);
    PrgBuild->setObjectName(QStringLiteral("PrgBuild"));
    PrgBuild->setRange(0, 100);
    PrgBuild->hide();
    layout->addWidget(PrgBuild);
    m_runner = new AnalysisBuildRunner(this);
    connect(m_runner, &AnalysisBuildRunner::progress, PrgBuild, &QProgressBar::setValue);
    connect(FGrid, &GridView::columnResized, this, &FrmCross::columnResized);
    connect(FGrid, &GridView::rowResized, this, &FrmCross::rowResized);
    layout->setContentsMargins(GridView::twipsToPixels(60, logicalDpiX()), 0,
                               GridView::twipsToPixels(60, logicalDpiX()), 4);
    setMinimumWidth(GridView::twipsToPixels(3000, logicalDpiX()));
    resizeWithinScreen(this, QSize(900, 520));
}

FrmCross::~FrmCross()
{
    m_runner->stop();
    // The view and model go before the table they read.
    delete FGrid;
    delete m_model;
}

bool FrmCross::building() const
{
    return m_runner->running();
}

void FrmCross::done(int result)
{
    // Closed (also by the report window before it replaces its rows): the
    // worker must stop reading the report grid now.
    m_runner->stop();
    QDialog::done(result);
}

void FrmCross::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_built)
        build();
}

bool FrmCross::build()
{
    m_built = true;
    if (!piDatAnz || !piGrid || m_runner->running())
        return false;
    // The table is built on a worker into a table of its own; this window
    // shows it once it is complete. Copies of what the worker reads besides
    // the report grid, which cannot change while the build runs.
    QPointer<StatusPanels> status = piStatus;
    if (status)
        status->setMessage(tr("データ集計中..."));
    PrgBuild->reset();
    PrgBuild->show();
    auto built = std::make_shared<CrossTable>();
    built->capped = piCapped;
    const GridTable &grid = *piGrid;
    const ClsDatAnz &def = *piDatAnz;
    const ClsCross setting = piCross;
    const double unit = CharWidth();
    QPointer<FrmCross> self(this);
    const bool ok = m_runner->run(
        [&](const BuildControl &control) { return built->build(grid, def, setting, unit, &control); });
    if (status)
        status->setMessage(QString());
    if (!self)
        return false; // closed while building
    PrgBuild->hide();
    m_cross = std::move(*built);
    // The build replaced the table: the model listens to the new one.
    m_cross.table.setListener(m_model);
    m_model->gridReset();
    if (!ok && m_cross.error == analysisCancelledText())
        return false;
    if (!ok) {
        showMessage(this, QMessageBox::Critical, windowTitle(),
                    tr("次のエラーのため処理を続行することができません。") + QLatin1Char('\n') +
                        m_cross.error);
        return false;
    }
    LblTitle->setText(m_cross.title);
    LblNotice->setText(m_cross.notice());
    LblNotice->setVisible(!m_cross.notice().isEmpty());
    return true;
}

// A value or total column resized by the user: the others may follow.
void FrmCross::columnResized(int col, int width)
{
    GridTable &t = m_cross.table;
    t.setColWidth(col, width);
    if (col < 3)
        return;
    const QMessageBox::StandardButton answer =
        showMessage(this, QMessageBox::Question, windowTitle(), tr("同項目の列幅も変更しますか？"),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    for (int c = 3; c < t.Cols(); ++c)
        t.setColWidth(c, width);
}

// A row resized by the user: every row takes that height.
void FrmCross::rowResized(int, int height)
{
    m_cross.table.setAllRowHeights(height);
}

void FrmCross::copyTable()
{
    QApplication::clipboard()->setText(analysisCopyText(m_cross.table));
    showMessage(this, QMessageBox::Information, windowTitle(), tr("表をクリップボードへコピーしました。"));
}

void FrmCross::printTable()
{
    if (!piDatAnz)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    frmXlsRpt preview(this);
    preview.piMode = QStringLiteral("CROSS");
    preview.piPrnTitle = piTitle;
    preview.piDatAnz = piDatAnz;
    preview.piGrid = &m_cross.table;
    preview.piPrinterAvailable = piPrinterAvailable;
    QApplication::restoreOverrideCursor();
    preview.exec();
}

} // namespace orvalis
