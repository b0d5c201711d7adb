/*
 * Runs a two-step dialog that binds a search condition to a lookup-window file and its return and
 * optional display columns, binds it to the calendar, or clears it. The caller sets the pi inputs
 * and calls prepare, which copies them to the po outputs and lists the folder's files. Next loads
 * the chosen file's columns into a grid whose check boxes start from the current binding, and
 * Finish reads the ticks back. m_ticking is raised while the code itself changes check states, so
 * the itemChanged handler reacts only to the user. The result is poCmdOK with the po fields, or
 * poCmdClr.
 */
#include "lookup/ui/FrmSltRtvWin.h"
#include "definition/FieldVocabulary.h"

#include "db/DbConnection.h"
#include "definition/ClsDatAnz.h"
#include "definition/DefFileName.h"
#include "lookup/LookupFiles.h"
#include "lookup/LookupQuery.h"
#include "shell/ui/MessageSink.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QListWidget>
#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>

namespace orvalis
{

FrmSltRtvWin::FrmSltRtvWin(const QString &folder, DbConnection *connection, QWidget *parent)
    : QDialog(parent), m_folder(folder), m_connection(connection)
{
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *strip = new QHBoxLayout;
    LblHelp = new QLabel(this);
    LblHelp->setObjectName(QStringLiteral("LblHelp"));
    LblStep = new QLabel(this);
    LblStep->setObjectName(QStringLiteral("LblStep"));
    strip->addWidget(LblHelp, 1);
    strip->addWidget(LblStep);
    layout->addLayout(strip);

    TabSteps = new QTabWidget(this);
    TabSteps->setObjectName(QStringLiteral("TabSteps"));
    TabSteps->tabBar()->setEnabled(false); // the steps move only with the buttons
    auto *step1 = new QWidget(TabSteps);
    auto *s1 = new QHBoxLayout(step1);
    auto *side = new QVBoxLayout;
    CmdClear = new QPushButton(QStringLiteral("現在の設定項目をクリア(&C)"), step1);
    CmdClear->setObjectName(QStringLiteral("CmdClear"));
    CmdCalendar = new QPushButton(QStringLiteral("カレンダーを使用する"), step1);
    CmdCalendar->setObjectName(QStringLiteral("CmdCalendar"));
    CmdNew = new QPushButton(QStringLiteral("新規作成(&A)..."), step1);
    CmdNew->setObjectName(QStringLiteral("CmdNew"));
    for (QPushButton *b : {CmdClear, CmdCalendar, CmdNew}) {
        b->setAutoDefault(false);
        side->addWidget(b);
    }
    side->addStretch(1);
    s1->addLayout(side);
    LstFiles = new QListWidget(step1);
    LstFiles->setObjectName(QStringLiteral("LstFiles"));
    // About 26 digit widths of the dialog font, so file names fit.
    LstFiles->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 26);
    s1->addWidget(LstFiles, 1);
    TabSteps->addTab(step1, QStringLiteral("1"));

    auto *step2 = new QWidget(TabSteps);
    auto *s2 = new QVBoxLayout(step2);
    GrdCols = new QTableWidget(0, ColCount, step2);
    GrdCols->setObjectName(QStringLiteral("GrdCols"));
    GrdCols->setHorizontalHeaderLabels({QStringLiteral("No"), QStringLiteral("TBLNAME"),
                                        QStringLiteral("SRCNAME"), QStringLiteral("項目名"),
                                        QStringLiteral("戻り項目"), QStringLiteral("表示項目")});
    // Table and source names stay in hidden columns; CmdFinishClick reads them from the ticked
    // rows.
    for (int c : {ColNo, ColTbl, ColSrc})
        GrdCols->setColumnHidden(c, true);
    const int unit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    GrdCols->setColumnWidth(ColName, unit * 22);
    GrdCols->setColumnWidth(ColReturn, unit * 17);
    GrdCols->setColumnWidth(ColDisplay, unit * 17);
    GrdCols->verticalHeader()->hide();
    GrdCols->setSelectionMode(QAbstractItemView::SingleSelection);
    s2->addWidget(GrdCols);
    TabSteps->addTab(step2, QStringLiteral("2"));
    layout->addWidget(TabSteps, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("CmdCancel"));
    CmdBack = new QPushButton(QStringLiteral("< 戻る(&B)"), this);
    CmdBack->setObjectName(QStringLiteral("CmdBack"));
    CmdNext = new QPushButton(QStringLiteral("次へ(&N) >"), this);
    CmdNext->setObjectName(QStringLiteral("CmdNext"));
    CmdFinish = new QPushButton(QStringLiteral("完了(&F)"), this);
    CmdFinish->setObjectName(QStringLiteral("CmdFinish"));
    for (QPushButton *b : {cancel, CmdBack, CmdNext, CmdFinish}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(CmdBack, &QPushButton::clicked, this, &FrmSltRtvWin::CmdBackClick);
    connect(CmdNext, &QPushButton::clicked, this, &FrmSltRtvWin::CmdNextClick);
    connect(CmdFinish, &QPushButton::clicked, this, &FrmSltRtvWin::CmdFinishClick);
    connect(CmdClear, &QPushButton::clicked, this, &FrmSltRtvWin::CmdClearClick);
    connect(CmdCalendar, &QPushButton::clicked, this, &FrmSltRtvWin::CmdCalendarClick);
    connect(CmdNew, &QPushButton::clicked, this, &FrmSltRtvWin::CmdNewClick);
    // Without the m_ticking guard, each setCheckState inside tick would emit itemChanged again and
    // call tick recursively.
    connect(GrdCols, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_ticking && (item->column() == ColReturn || item->column() == ColDisplay))
            tick(item->row(), item->column(), item->checkState() == Qt::Checked);
    });
    resize(560, 420);
}

void FrmSltRtvWin::prepare()
{
    // The po fields start as copies of the inputs, so fillColumns pre-ticks the current binding.
    // poSltFileNm is cleared so the first Next always loads columns, even for the file already
    // bound.
    poCmdOK = poCmdClr = false;
    poSltFileNm.clear();
    poSltRtnTbl = piSltRtnTbl;
    poSltRtnFld = piSltRtnFld;
    poDspRtnTbl = piDspRtnTbl;
    poDspRtnFld = piDspRtnFld;
    setWindowTitle(QStringLiteral("検索ウィンドウの設定 -") + PiSrcDspNam + QStringLiteral("-"));
    // Clearing only makes sense when a binding exists.
    CmdClear->setEnabled(!piSltFileNm.isEmpty());
    // The calendar gives a date as text: only date and text conditions can
    // take it.
    const bool calendar = isTextType(PiSrcFldTyp);
    CmdCalendar->setEnabled(calendar);
    CmdCalendar->setToolTip(calendar ? QString()
                                     : QStringLiteral("カレンダーは日付と文字の条件にだけ使えます。"));
    CmdNew->setEnabled(bool(newLookupWindow));
    if (!newLookupWindow)
        CmdNew->setToolTip(
            QStringLiteral("検索ウィンドウの作成は、データベースに接続したレポート画面から行えます。"));
    fillFiles();
    showStep(0);
}

void FrmSltRtvWin::fillFiles()
{
    LstFiles->clear();
    LstFiles->addItems(LookupFileNames(m_folder));
    // If the bound file is no longer in the folder, nothing is selected and Next asks for a
    // choice.
    const QList<QListWidgetItem *> current = LstFiles->findItems(piSltFileNm, Qt::MatchExactly);
    if (!piSltFileNm.isEmpty() && !current.isEmpty())
        LstFiles->setCurrentItem(current.first());
}

void FrmSltRtvWin::showStep(int step)
{
    // Only the current of the two tabs is enabled; 1 - step is the other one.
    TabSteps->setTabEnabled(step, true);
    TabSteps->setTabEnabled(1 - step, false);
    TabSteps->setCurrentIndex(step);
    LblHelp->setText(step == 0
                         ? QStringLiteral("使用する検索ウィンドウを選択し、[ 次へ(&N) >]を押してください。")
                         : QStringLiteral("戻り値の項目を選択し、[ 完了(&F) ]を押してください。"));
    LblStep->setText(step == 0 ? QStringLiteral("1/2") : QStringLiteral("2/2"));
    CmdBack->setEnabled(step == 1);
    CmdNext->setEnabled(step == 0);
    CmdFinish->setVisible(step == 1);
}

void FrmSltRtvWin::message(const QString &text)
{
    showMessage(this, QMessageBox::NoIcon, windowTitle(), text);
}

void FrmSltRtvWin::CmdNextClick()
{
    if (!LstFiles->currentItem() || !LstFiles->currentItem()->isSelected()) {
        message(QStringLiteral("まず検索ウィンドウを選択してください。"));
        return;
    }
    const QString chosen = LstFiles->currentItem()->text();
    // Columns are reloaded only for a different file, so Back then Next keeps the user's ticks;
    // choosing file B after A replaces the grid.
    if (chosen != poSltFileNm) {
        poSltFileNm = chosen;
        fillColumns();
    }
    showStep(1);
}

void FrmSltRtvWin::fillColumns()
{
    ClsDatAnz def;
    QString error;
    def.FileName = ResolveFileName(m_folder, poSltFileNm, QStringLiteral("AZW"));
    // Raised before clearing and filling, so the itemChanged signals from setItem and
    // setCheckState do not reach tick.
    m_ticking = true;
    GrdCols->setRowCount(0);
    // On failure the grid stays empty and the message shows the resolved path.
    if (!def.Load(&error)) {
        m_ticking = false;
        message(QStringLiteral("レポート定義ファイルが見つかりません。\n") + def.FileName);
        return;
    }
    QList<std::shared_ptr<ClsDatAnzCol>> cols;
    // ColInfo counts from 1, so indices run 1 to ColCount().
    for (int i = 1; i <= def.ColCount(); ++i)
        cols << def.ColInfo(i);
    // Stable, so columns sharing a Position keep their order in the definition: positions 3, 1, 3
    // give 1, then the first 3, then the second.
    std::stable_sort(cols.begin(), cols.end(),
                     [](const auto &a, const auto &b) { return a->Position < b->Position; });
    GrdCols->setRowCount(int(cols.size()));
    for (int r = 0; r < cols.size(); ++r) {
        const auto &c = cols.at(r);
        const QStringList texts = {QString::number(c->Position), c->TblName, c->SrcName, c->DspName};
        for (int k = 0; k < texts.size(); ++k) {
            auto *item = new QTableWidgetItem(texts.at(k));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            GrdCols->setItem(r, k, item);
        }
        // A row matches by table and source name together; an empty display field ticks nothing,
        // even against a column whose source name is empty.
        const bool isReturn = c->TblName == poSltRtnTbl && c->SrcName == poSltRtnFld;
        const bool isDisplay =
            !poDspRtnFld.isEmpty() && c->TblName == poDspRtnTbl && c->SrcName == poDspRtnFld;
        // Every row gets check items in both columns; CmdFinishClick reads them without a null
        // check.
        for (const auto &[col, on] :
             {std::pair{int(ColReturn), isReturn}, std::pair{int(ColDisplay), isDisplay}}) {
            auto *item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
            GrdCols->setItem(r, col, item);
        }
    }
    m_ticking = false;
}

void FrmSltRtvWin::tick(int row, int column, bool on)
{
    m_ticking = true;
    // Works like a radio group: ticking row 2 in 戻り項目 unchecks rows 0, 1 and 3, and unticking
    // leaves the whole column clear.
    for (int r = 0; r < GrdCols->rowCount(); ++r)
        if (QTableWidgetItem *item = GrdCols->item(r, column))
            item->setCheckState(r == row && on ? Qt::Checked : Qt::Unchecked);
    m_ticking = false;
}

void FrmSltRtvWin::CmdBackClick()
{
    showStep(0);
}

void FrmSltRtvWin::CmdFinishClick()
{
    // Scans every row; with tick in force at most one row per column is checked.
    int rtn = -1, dsp = -1;
    for (int r = 0; r < GrdCols->rowCount(); ++r) {
        if (GrdCols->item(r, ColReturn)->checkState() == Qt::Checked)
            rtn = r;
        if (GrdCols->item(r, ColDisplay)->checkState() == Qt::Checked)
            dsp = r;
    }
    // A return column is required; with no display row (dsp stays -1) the display fields become
    // empty.
    if (rtn < 0) {
        message(QStringLiteral("戻り値の項目を選択してください。"));
        return;
    }
    poSltRtnTbl = GrdCols->item(rtn, ColTbl)->text();
    poSltRtnFld = GrdCols->item(rtn, ColSrc)->text();
    poDspRtnTbl = dsp >= 0 ? GrdCols->item(dsp, ColTbl)->text() : QString();
    poDspRtnFld = dsp >= 0 ? GrdCols->item(dsp, ColSrc)->text() : QString();
    poCmdOK = true;
    accept();
}

void FrmSltRtvWin::CmdClearClick()
{
    if (showMessage(this, QMessageBox::NoIcon, windowTitle(),
                    QStringLiteral("現在の設定:") + piSltFileNm + QStringLiteral(" をクリアしますか？"),
                    QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // The po column fields keep the copies made by prepare; the caller tells this case apart by
    // poCmdClr.
    poCmdClr = true;
    accept();
}

void FrmSltRtvWin::CmdCalendarClick()
{
    if (showMessage(this, QMessageBox::NoIcon, windowTitle(),
                    QStringLiteral("カレンダーを表示し選択できるようにしますか？"),
                    QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    poCmdOK = true;
    // The calendar binding is the kCalendarBinding marker as file name, with every column field
    // emptied.
    poSltFileNm = QString::fromLatin1(kCalendarBinding);
    poSltRtnTbl.clear();
    poSltRtnFld.clear();
    poDspRtnTbl.clear();
    poDspRtnFld.clear();
    accept();
}

void FrmSltRtvWin::CmdNewClick()
{
    if (!m_connection || !m_connection->isOpen()) {
        message(QStringLiteral("まずデータベースに接続してください。"));
        return;
    }
    // Empty means the wizard was cancelled. The refreshed list shows the new file, but fillFiles
    // reselects only piSltFileNm.
    if (!newLookupWindow || newLookupWindow().isEmpty())
        return;
    fillFiles();
}

} // namespace orvalis
