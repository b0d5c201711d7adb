#pragma once

#include "report/ExportKinds.h"

#include "print/SheetLayout.h"
#include "print/SheetPainter.h"

#include <QDialog>
#include <QImage>
#include <QSizeF>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace orvalis
{

class ClsDatAnz;
class GridTable;
class SheetPageView;

// The print preview: lays a grid out as a paginated sheet, shows its pages
// with paper, zoom and page controls, prints them, or saves the sheet.
// Pages are drawn one at a time as they are shown (SheetPageView), so the
// window opens and reaches any page at once whatever the page count; files
// are written and pages printed on a worker thread with a progress box and
// "中止".
// Set the pi… inputs, then exec(). With piMode2 ("XLSX" or "PDF") and
// piMode2Fnm set, exec() only writes that file, shows the outcome and
// returns.
class frmXlsRpt : public QDialog
{
    Q_OBJECT
public:
    explicit frmXlsRpt(QWidget *parent = nullptr);
    ~frmXlsRpt() override;

    QString piMode = QStringLiteral("LIST"); // "LIST", "CROSS" or "GRAPH"
    QString piMode2;                         // empty for the preview
    QString piMode2Fnm;
    QString piPrnTitle;
    ClsDatAnz *piDatAnz = nullptr;
    const GridTable *piGrid = nullptr;
    QImage piGraph; // mode "GRAPH": the chart view as a picture
    QSizeF piGraphSizeMm;
    QString piLoadedFiles;
    bool piPrinterAvailable = false;
    QString piSaveFolder; // where the save dialog starts
    // The code page of "TXT" and "CSV" files saved from the preview.
    TextEncoding piTextEncoding = TextEncoding::Cp932;

    int exec() override;

    // Builds the sheet from the inputs (again after a paper or fit change)
    // and shows its first page; false after showing why not.
    bool BuildSheet();

    // The zoom rules of the zoom box: a number is taken as typed, else the
    // list item's value; -3, -2, -1 and 20 to 600 are accepted. Refused or
    // unchanged: false, and the box shows the current zoom again.
    bool applyZoomText(const QString &text);
    int zoom() const { return m_zoom; }
    int currentPage() const { return m_page; }
    int pageCount() const;
    // Shows the page (clamped to the pages there are).
    void goToPage(int page);
    const SheetLayout &layout() const { return m_layout; }
    QString caption() const;

    QPushButton *CmdPrint = nullptr;
    QPushButton *CmdSave = nullptr;
    QComboBox *CmbYosSize = nullptr;
    QCheckBox *ChkFit = nullptr;
    QComboBox *CmbViewZoom = nullptr;
    QToolButton *CmdZoomIn = nullptr;
    QToolButton *CmdZoomOut = nullptr;
    QToolButton *CmdFirst = nullptr;
    QToolButton *CmdPrev = nullptr;
    QSpinBox *TxtPage = nullptr; // "P." and the page shown; a typed number moves there
    QToolButton *CmdNext = nullptr;
    QToolButton *CmdLast = nullptr;
    QLabel *LblPage = nullptr; // "/" and the page count
    SheetPageView *Preview = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    SheetSource source() const;
    void paperOrFitChanged();
    void setZoom(int zoom);
    void showZoom();
    int actualPercent() const;
    void updatePageLabel();
    void print();
    void save();
    void saveDirect();
    bool saveAs(const QString &kind, const QString &fileName);

    SheetLayout m_layout;
    std::unique_ptr<SheetPainter> m_painter;
    bool m_built = false;
    int m_zoom = -2;
    int m_page = 1;
};

} // namespace orvalis
