/*
 * The modal print preview dialog for a report: it builds a sheet layout from the pi… inputs, shows
 * it page by page in a SheetPageView and lets the user change paper and fit (which rebuilds the
 * layout), zoom, page, print or save. exec either writes a file straight away when piMode2 is set,
 * or builds the sheet and runs the dialog. m_zoom holds a percent, or -3, -2 or -1 for the three
 * fit modes; m_page is kept equal to the view's page through goToPage and the view's
 * currentPageChanged signal. m_built stays false while BuildSheet sets the paper and fit controls,
 * so their signals do not rebuild the sheet again.
 */
#include "print/ui/frmXlsRpt.h"

#include "definition/ClsDatAnz.h"
#include "print/SheetWriter.h"
#include "print/ui/SheetPageView.h"
#include "print/ui/SheetPrintJob.h"
#include "report/ExportFile.h"
#include "report/Exporter.h"
#include "report/GridTable.h"
#include "report/ui/ExportRunner.h"
#include "report/ui/RptDataDialogs.h"
#include "shell/ui/MessageSink.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace orvalis
{
namespace
{

// A zoom list entry: its shown text and the value kept in m_zoom, negative for a fit mode.
struct ZoomItem {
    const char16_t *text;
    int value;
};
constexpr ZoomItem kZoomItems[] = {{u"ページ全体", -3}, {u"ページ幅", -2},  {u"ページ高さ", -1},
                                   {u"２００％", 200},  {u"１００％", 100}, {u"　８０％", 80},
                                   {u"　５０％", 50},   {u"　２５％", 25}};

// Returns a titled box holding a horizontal row; callers add their controls through the box's
// layout.
QGroupBox *framed(const QString &title, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(6, 2, 6, 4);
    row->setSpacing(4);
    return box;
}

} // namespace

frmXlsRpt::frmXlsRpt(QWidget *parent) : QDialog(parent)
{
    // Callers such as OpenPrintPreview make the dialog on the stack, so it must not delete itself
    // when closed.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setSizeGripEnabled(true);

    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    CmdPrint = new QPushButton(tr("印刷"), this);
    CmdPrint->setToolTip(tr("プリンタへ印刷します"));
    CmdSave = new QPushButton(tr("保存"), this);
    CmdSave->setToolTip(tr("エクセルファイルへ保存します"));
    // Enter in the page or zoom box is for that box, never for these.
    CmdPrint->setAutoDefault(false);
    CmdSave->setAutoDefault(false);
    top->addWidget(CmdPrint);
    top->addWidget(CmdSave);

    QGroupBox *paperBox = framed(tr("用紙サイズ"), this);
    CmbYosSize = new QComboBox(paperBox);
    // The combo's item index matches the index into SheetPapers, which paperOrFitChanged relies
    // on.
    for (const SheetPaper &paper : SheetPapers())
        CmbYosSize->addItem(paper.item);
    ChkFit = new QCheckBox(tr("用紙に合わせ縮小する"), paperBox);
    paperBox->layout()->addWidget(CmbYosSize);
    paperBox->layout()->addWidget(ChkFit);
    top->addWidget(paperBox);

    QGroupBox *zoomBox = framed(tr("拡大／縮小表示"), this);
    CmbViewZoom = new QComboBox(zoomBox);
    CmbViewZoom->setEditable(true);
    // Typed zoom texts are not added to the list; applyZoomText reads them instead.
    CmbViewZoom->setInsertPolicy(QComboBox::NoInsert);
    for (const ZoomItem &item : kZoomItems)
        CmbViewZoom->addItem(QString::fromUtf16(item.text), item.value);
    CmbViewZoom->setMinimumContentsLength(7);
    CmdZoomIn = new QToolButton(zoomBox);
    CmdZoomIn->setText(QStringLiteral("＋"));
    CmdZoomOut = new QToolButton(zoomBox);
    CmdZoomOut->setText(QStringLiteral("－"));
    zoomBox->layout()->addWidget(CmbViewZoom);
    zoomBox->layout()->addWidget(CmdZoomIn);
    zoomBox->layout()->addWidget(CmdZoomOut);
    top->addWidget(zoomBox);

    QGroupBox *pageBox = framed(tr("表示ページ"), this);
    CmdFirst = new QToolButton(pageBox);
    CmdFirst->setText(QStringLiteral("|◀"));
    CmdFirst->setToolTip(tr("最初のページ (Home)"));
    CmdPrev = new QToolButton(pageBox);
    CmdPrev->setArrowType(Qt::LeftArrow);
    TxtPage = new QSpinBox(pageBox);
    TxtPage->setPrefix(QStringLiteral("P."));
    TxtPage->setButtonSymbols(QAbstractSpinBox::NoButtons);
    TxtPage->setAlignment(Qt::AlignRight);
    TxtPage->setKeyboardTracking(false); // moves on Enter, not on each digit
    // A placeholder range until the sheet's page count is known.
    TxtPage->setRange(1, 1);
    LblPage = new QLabel(pageBox);
    LblPage->setMinimumWidth(50);
    CmdNext = new QToolButton(pageBox);
    CmdNext->setArrowType(Qt::RightArrow);
    CmdLast = new QToolButton(pageBox);
    CmdLast->setText(QStringLiteral("▶|"));
    CmdLast->setToolTip(tr("最後のページ (End)"));
    for (QWidget *w : std::initializer_list<QWidget *>{CmdFirst, CmdPrev, TxtPage, LblPage, CmdNext, CmdLast})
        pageBox->layout()->addWidget(w);
    top->addWidget(pageBox);
    top->addStretch(1);

    Preview = new SheetPageView(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addWidget(Preview, 1);
    resize(960, 720);

    // Page changes made inside the view (keys, wheel) reach the spin box and the buttons here.
    connect(Preview, &SheetPageView::currentPageChanged, this, [this](int page) {
        m_page = page;
        updatePageLabel();
    });
    connect(CmbYosSize, &QComboBox::currentIndexChanged, this, [this] { paperOrFitChanged(); });
    connect(ChkFit, &QCheckBox::toggled, this, [this] { paperOrFitChanged(); });
    // activated handles a list choice and editingFinished a typed text; both may fire for one
    // change, and applyZoomText ignores a value equal to the current zoom.
    connect(CmbViewZoom, &QComboBox::activated, this,
            [this](int index) { applyZoomText(CmbViewZoom->itemText(index)); });
    connect(CmbViewZoom->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { applyZoomText(CmbViewZoom->currentText()); });
    // Steps by 10 points from the percent actually shown, so from a fit mode showing 73% the plus
    // button gives a custom 83%; the result stays within 20..600.
    connect(CmdZoomIn, &QToolButton::clicked, this, [this] { setZoom(std::min(600, actualPercent() + 10)); });
    connect(CmdZoomOut, &QToolButton::clicked, this, [this] { setZoom(std::max(20, actualPercent() - 10)); });
    connect(CmdFirst, &QToolButton::clicked, this, [this] { goToPage(1); });
    connect(CmdPrev, &QToolButton::clicked, this, [this] {
        // Guarded because goToPage on the same page would scroll back to its top.
        if (m_page > 1)
            goToPage(m_page - 1);
    });
    connect(CmdNext, &QToolButton::clicked, this, [this] {
        if (m_page < pageCount())
            goToPage(m_page + 1);
    });
    connect(CmdLast, &QToolButton::clicked, this, [this] { goToPage(pageCount()); });
    // With keyboard tracking off this fires on Enter or leaving the box, not on each digit.
    connect(TxtPage, &QSpinBox::valueChanged, this, [this](int page) { goToPage(page); });
    connect(CmdPrint, &QPushButton::clicked, this, &frmXlsRpt::print);
    connect(CmdSave, &QPushButton::clicked, this, &frmXlsRpt::save);
}

frmXlsRpt::~frmXlsRpt() = default;

void frmXlsRpt::keyPressEvent(QKeyEvent *event)
{
    // What the focused control leaves: Home and End (and the page keys)
    // move through the pages from anywhere in the window.
    switch (event->key()) {
    case Qt::Key_Home:
        goToPage(1);
        break;
    case Qt::Key_End:
        goToPage(pageCount());
        break;
    case Qt::Key_PageUp:
        // goToPage clamps, so Page Up on page 1 stays on page 1.
        goToPage(m_page - 1);
        break;
    case Qt::Key_PageDown:
        goToPage(m_page + 1);
        break;
    default:
        QDialog::keyPressEvent(event);
        return;
    }
    event->accept();
}

QString frmXlsRpt::caption() const
{
    return tr("印刷 ") + piPrnTitle;
}

// Gathers the inputs the layout is built from; the tooltip background colour is read from the
// tooltip palette here.
SheetSource frmXlsRpt::source() const
{
    SheetSource s;
    s.mode = piMode;
    s.title = piPrnTitle;
    s.def = piDatAnz;
    s.grid = piGrid;
    s.loadedFiles = piLoadedFiles;
    s.chart = piGraph;
    s.chartSizeMm = piGraphSizeMm;
    s.tooltipBack = QToolTip::palette().color(QPalette::ToolTipBase).rgb();
    return s;
}

int frmXlsRpt::exec()
{
    setWindowTitle(caption());
    // A direct save writes the file of kind piMode2 to piMode2Fnm without showing the dialog, and
    // reports Accepted whatever the outcome.
    if (!piMode2.isEmpty()) {
        saveDirect();
        return QDialog::Accepted;
    }
    if (parentWidget()) // 900 twips right of and below the owner's corner
        move(parentWidget()->window()->mapToGlobal(QPoint(60, 60)));
    // A failed build has already shown its message; the dialog is then not shown.
    if (!BuildSheet())
        return QDialog::Rejected;
    return QDialog::exec();
}

// Builds the layout from source() and shows it; called before the dialog opens and after each
// paper or fit change.
bool frmXlsRpt::BuildSheet()
{
    setWindowTitle(caption());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool built = m_layout.build(source(), &error);
    if (built) {
        m_built = false; // the controls follow the settings without feeding back
        CmbYosSize->setCurrentIndex(m_layout.paperIndex());
        ChkFit->setChecked(m_layout.fitWidth());
        // The view only keeps the pointer; the dialog owns the painter.
        m_painter = std::make_unique<SheetPainter>(m_layout);
        Preview->setPainter(m_painter.get());
        CmdPrint->setEnabled(piPrinterAvailable);
        m_built = true;
        // Re-applying the zoom refits a fit mode to the new paper, and the view then shows page 1.
        setZoom(m_zoom);
        goToPage(1);
    }
    // The wait cursor is restored before any message box appears.
    QApplication::restoreOverrideCursor();
    if (!built) {
        showMessage(this, QMessageBox::Warning, caption(),
                    tr("以下の原因でプレビューを表示することができませんでした。") + QStringLiteral("\n\n") +
                        error);
    }
    return built;
}

// Writes the chosen paper and fit into the definition's print settings for this mode, then
// rebuilds so the layout reads them back.
void frmXlsRpt::paperOrFitChanged()
{
    if (!m_built || !piDatAnz)
        return;
    ClsPrnSet &prn = SheetPrintSettings(*piDatAnz, piMode);
    // An index of -1 (nothing chosen) is read as the first paper.
    const SheetPaper &paper = SheetPapers()[std::max(0, CmbYosSize->currentIndex())];
    prn.PaperSize = paper.paperSize;
    prn.Orientation = qint16(paper.orientation);
    // The fit setting is stored as the text "1" or "0".
    prn.PageFit = ChkFit->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    BuildSheet();
}

int frmXlsRpt::pageCount() const
{
    return m_painter ? m_painter->pageCount() : 0;
}

// Accepts "150", "150%", "150％" or a list item's text such as "ページ幅" (giving -2); returns true
// only when the zoom changed, and otherwise shows the current zoom again.
bool frmXlsRpt::applyZoomText(const QString &text)
{
    bool number = false;
    int value = text.trimmed().remove(QLatin1Char('%')).remove(QChar(u'％')).toInt(&number);
    if (!number) {
        const int index = CmbViewZoom->findText(text);
        if (index < 0) {
            showZoom();
            return false;
        }
        value = CmbViewZoom->itemData(index).toInt();
    }
    // An equal value only restores the display, e.g. a typed "100" is shown again as the list's
    // "１００％".
    if (value == m_zoom) {
        showZoom();
        return false;
    }
    // The accepted percents match the limits of the plus and minus buttons.
    if (value != -3 && value != -2 && value != -1 && (value < 20 || value > 600)) {
        showZoom();
        return false;
    }
    setZoom(value);
    return true;
}

void frmXlsRpt::setZoom(int zoom)
{
    m_zoom = zoom;
    if (zoom == -3)
        Preview->setZoomMode(SheetPageView::ZoomMode::FitPage);
    else if (zoom == -2)
        Preview->setZoomMode(SheetPageView::ZoomMode::FitWidth);
    else if (zoom == -1)
        Preview->setZoomMode(SheetPageView::ZoomMode::FitHeight);
    else
        Preview->setZoomFactor(zoom / 100.0);
    // Re-showing the same page scrolls to its top, since its height changes with the zoom; before
    // the first build only the mode is set.
    if (m_built)
        goToPage(m_page);
    showZoom();
}

int frmXlsRpt::actualPercent() const
{
    if (m_zoom > 0)
        return m_zoom;
    // In a fit mode the view's factor is rounded to a percent, e.g. 0.734 gives 73, and kept
    // within the button limits.
    return std::clamp(int(Preview->zoomFactor() * 100 + 0.5), 20, 600);
}

void frmXlsRpt::showZoom()
{
    const int index = CmbViewZoom->findData(m_zoom);
    // Keeps the combo's own signals quiet while its current item and text are set here.
    const QSignalBlocker block(CmbViewZoom);
    if (index >= 0) {
        CmbViewZoom->setCurrentIndex(index);
        CmbViewZoom->setEditText(CmbViewZoom->itemText(index));
    } else {
        CmbViewZoom->setCurrentIndex(-1);
        // A percent not in the list, e.g. 150, shows as "150%".
        CmbViewZoom->setEditText(QString::number(m_zoom) + QLatin1Char('%')); // read back by applyZoomText
    }
}

void frmXlsRpt::goToPage(int page)
{
    // Clamped into the pages there are, or 0 when there are none.
    m_page = pageCount() > 0 ? std::clamp(page, 1, pageCount()) : 0;
    Preview->setCurrentPage(m_page);
    updatePageLabel();
}

void frmXlsRpt::updatePageLabel()
{
    const int count = pageCount();
    {
        // Blocked so that setting the value does not call goToPage again through valueChanged.
        const QSignalBlocker block(TxtPage);
        // With 12 pages the range is 1..12; with none it is 0..1, so the value 0 still fits.
        TxtPage->setRange(std::min(1, count), std::max(1, count));
        TxtPage->setValue(m_page);
    }
    LblPage->setText(QStringLiteral("/%1").arg(count));
    CmdFirst->setEnabled(m_page > 1);
    CmdPrev->setEnabled(m_page > 1);
    // At the last page, or with no pages (page 0 of 0), the forward buttons are disabled.
    CmdNext->setEnabled(m_page < count);
    CmdLast->setEnabled(m_page < count);
}

void frmXlsRpt::print()
{
    if (!piPrinterAvailable || !m_painter)
        return;
    QPrinter printer(QPrinter::HighResolution);
    // Full-page mode puts the printer's origin at the paper's corner, as in the preview, and the
    // page layout comes from the painter.
    printer.setFullPage(true);
    printer.setPageLayout(m_painter->pageLayout());
    printer.setDocName(piPrnTitle);
    // Closing the printer dialog without printing does nothing.
    if (!choosePrinter(this, printer, m_painter->pageCount()))
        return;
    const PrintOutcome outcome = printSheetInBackground(this, *m_painter, printer);
    // A cancelled job is reported as information, a failure as a warning; success shows nothing.
    if (!outcome.ok)
        showMessage(this, outcome.cancelled ? QMessageBox::Information : QMessageBox::Warning, caption(),
                    outcome.message);
}

void frmXlsRpt::save()
{
    const ExportFileChoice choice = chooseExportFileToWrite(this, tr("ファイルへ保存"), piSaveFolder,
                                                            piPrnTitle, availableExportFilters());
    // The chosen filter's kind goes through its code into saveAs, the same path a direct save
    // takes.
    if (choice.ok && !choice.path.isEmpty())
        saveAs(exportKindCode(choice.kind), choice.path);
}

void frmXlsRpt::saveDirect()
{
    QString kind = piMode2;
    if (kind.startsWith(QLatin1String("XLS"))) // the older workbook kinds all write .xlsx now
        kind = QStringLiteral("XLSX");
    saveAs(kind, piMode2Fnm);
}

bool frmXlsRpt::saveAs(const QString &kind, const QString &fileName)
{
    ExportRequest request;
    request.kind = exportKindFromCode(kind);
    request.path = fileName;
    request.grid = piGrid;
    request.def = piDatAnz;
    request.title = piPrnTitle;
    request.mode = piMode;
    request.loadedFiles = piLoadedFiles;
    request.encoding = piTextEncoding;
    // The same tooltip colour the preview's source carries, so the file matches the preview.
    request.tooltipBack = source().tooltipBack;
    request.chart = piGraph;
    request.chartSizeMm = piGraphSizeMm;
    const ExportOutcome outcome = writeExportFileInBackground(this, request);
    // When the chosen kind cannot hold that many rows, the user may write the fallback kind to its
    // derived path instead; that save reports its own outcome.
    if (outcome.tooManyRows) {
        const auto answer = showMessage(this, QMessageBox::Warning, caption(),
                                        outcome.message(fileName) + QStringLiteral("\n\n") +
                                            tr("ＣＳＶファイルへ保存しますか？"),
                                        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer != QMessageBox::Ok)
            return false;
        return saveAs(exportKindCode(kFallbackExportKind), fallbackExportPath(fileName));
    }
    // A cancelled save is reported as information, like a success.
    showMessage(this, outcome.ok || outcome.cancelled ? QMessageBox::Information : QMessageBox::Warning,
                caption(), outcome.message(fileName));
    return outcome.ok;
}

} // namespace orvalis
