/*
 * Edits an external view: the tables of a ClsTbls shown as UTbl boxes on a scrolling canvas, with
 * the links between their fields drawn as lines and listed in a grid below. Construction reads an
 * existing view file, loading each table's fields through the wizard's SetTblFlds and dropping
 * tables and links that no longer resolve. Dropping a field on another box's row adds a link, and
 * the line's or box title's menu removes a link or a table. Changes to m_tbls end in changed(),
 * which marks the view modified and repaints; rebuildBoxes and refillLinkGrid regenerate widgets
 * from m_tbls under m_filling so their signals don't feed back. Saving writes the file and sets
 * pRtnPathFile and pRtnFileName; closing with unsaved changes asks first.
 */
#include "design/ui/FrmTblLinks.h"

#include "definition/DefFileName.h"
#include "design/ui/FrmTableSlt.h"
#include "design/ui/FrmTables.h"
#include "design/ui/UTbl.h"
#include "shell/ui/MessageSink.h"
#include "shell/ui/ShellDialogs.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace orvalis
{

// The drawing area: holds the boxes and draws a line per link.
class LinkCanvas : public QWidget
{
public:
    explicit LinkCanvas(FrmTblLinks &editor, QWidget *parent) : QWidget(parent), m_editor(editor)
    {
        setObjectName(QStringLiteral("Canvas"));
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Dark);
        // Tracking lets mouseMoveEvent change the cursor over a line with no button held.
        setMouseTracking(true);
    }

    // Canvas coordinates: start on the source box's right edge, end on the target box's left edge.
    struct Line {
        QPoint start;
        QPoint end;
    };
    // The line of each link, in link order (empty when a box is missing).
    QList<std::optional<Line>> lines() const
    {
        QList<std::optional<Line>> out;
        for (const ClsTblLink &l : m_editor.pTbls().links) {
            UTbl *from = m_editor.box(l.iLnkTblName);
            UTbl *to = m_editor.box(l.TblName);
            const ClsTblFlds *ft = m_editor.pTbls().Tbl(l.iLnkTblName);
            const ClsTblFlds *tt = m_editor.pTbls().Tbl(l.TblName);
            if (!from || !to || !ft || !tt) {
                out.append(std::nullopt);
                continue;
            }
            // A field no longer in its table gives a negative index, which is clamped below so the
            // line anchors at row 0.
            const int fr = ft->fieldIndex(l.iLnkFldName);
            const int tr = tt->fieldIndex(l.LnkFldName);
            // right() is the last pixel inside the box, so right()+1 starts the line just outside
            // it.
            out.append(Line{QPoint(from->geometry().right() + 1, from->rowAnchorY(std::max(fr, 0))),
                            QPoint(to->geometry().left(), to->rowAnchorY(std::max(tr, 0)))});
        }
        return out;
    }
    // Index of the link drawn red while its context menu is open; -1 when none.
    int picked = -1;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto all = lines();
        for (int i = 0; i < all.size(); ++i) {
            if (!all.at(i))
                continue;
            const Line &line = *all.at(i);
            const QColor colour = i == picked ? QColor(Qt::red) : QColor(0, 0, 128);
            p.setPen(QPen(colour, 3));
            p.drawLine(line.start, line.end);
            const QString &kind = m_editor.pTbls().links.at(i).Houkou;
            // INNER, and any other kind, is drawn as a plain line without a head.
            if (kind == QLatin1String("LEFT") || kind == QLatin1String("RIGHT")) {
                // An arrow towards the table whose rows are matched: the
                // table at the other end keeps all its rows.
                const bool right = kind == QLatin1String("RIGHT");
                // LEFT puts the tip at the end (target box), RIGHT at the start (source box); d
                // always runs from the far end towards the tip.
                const QPoint tip = right ? line.start : line.end;
                const QPointF d = right ? QPointF(line.start - line.end) : QPointF(line.end - line.start);
                const double len = std::hypot(d.x(), d.y());
                // A zero-length line has no direction, so it gets no head.
                if (len > 0) {
                    const QPointF u = d / len;
                    // n is u turned a quarter: the head's base lies 10 px back from the tip and 5
                    // px to each side, a triangle 10 px wide.
                    const QPointF n(-u.y(), u.x());
                    QPainterPath arrow;
                    arrow.moveTo(tip);
                    arrow.lineTo(QPointF(tip) - u * 10 + n * 5);
                    arrow.lineTo(QPointF(tip) - u * 10 - n * 5);
                    arrow.closeSubpath();
                    p.fillPath(arrow, colour);
                }
            }
        }
    }

    void mouseMoveEvent(QMouseEvent *e) override
    {
        setCursor(lineAt(e->position().toPoint()) >= 0 ? Qt::UpArrowCursor : Qt::ArrowCursor);
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        // Only a right press on a line opens the menu; left presses reach nothing here.
        if (e->button() != Qt::RightButton)
            return;
        const int index = lineAt(e->position().toPoint());
        if (index < 0)
            return;
        picked = index;
        update();
        QMenu menu(this);
        QAction *clear = menu.addAction(QStringLiteral("クリア"));
        const bool chosen = menu.exec(e->globalPosition().toPoint()) == clear;
        // Reset before the link is removed, so after the indexes shift no other line is painted
        // red.
        picked = -1;
        if (chosen)
            m_editor.clearLink(index);
        update();
    }

private:
    // The line nearest the point among those whose bounds hold it.
    int lineAt(const QPoint &p) const
    {
        const auto all = lines();
        int best = -1;
        double bestValue = 0;
        for (int i = 0; i < all.size(); ++i) {
            if (!all.at(i))
                continue;
            const Line &l = *all.at(i);
            // The line's bounding box, widened by 3 px, is tried first; for a horizontal line this
            // gives a 7 px high band.
            if (!QRect(l.start, l.end).normalized().adjusted(-3, -3, 3, 3).contains(p))
                continue;
            auto dist = [](QPoint a, QPoint b) {
                return std::hypot(double(a.x() - b.x()), double(a.y() - b.y()));
            };
            // Zero on the segment and growing away from it. Example: line (0,0) to (100,0), point
            // (50,3): each distance is about 50.09, so 100.18 - 100 = 0.18, which is within 4.
            const double value = std::abs(dist(p, l.start) + dist(p, l.end) - dist(l.start, l.end));
            if (value > 4)
                continue;
            // With <=, the later link in link order wins a tie.
            if (best < 0 || value <= bestValue) {
                best = i;
                bestValue = value;
            }
        }
        return best;
    }

    FrmTblLinks &m_editor;
};

FrmTblLinks::FrmTblLinks(FrmTables &pParForm, const QString &pLViewNm, const QString &dbKind,
                         const QString &defFolder, QWidget *parent)
    : QDialog(parent), m_wizard(pParForm), m_dbKind(dbKind), m_defFolder(defFolder)
{
    setObjectName(QStringLiteral("FrmTblLinks"));
    setWindowTitle(tr("外部ビュー"));
    // A plain dialog with title, maximize and close buttons only, and no help button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction *save = bar->addAction(tr("定義の保存"));
    save->setObjectName(QStringLiteral("CmdSave"));
    QAction *add = bar->addAction(tr("テーブルの追加..."));
    add->setIconText(add->text()); // a tool button drops "..." otherwise
    add->setObjectName(QStringLiteral("CmdAdd"));
    CmdUsedOnly = bar->addAction(tr("使用項目のみ表示"));
    CmdUsedOnly->setObjectName(QStringLiteral("CmdUsedOnly"));
    CmdUsedOnly->setCheckable(true);
    QAction *close = bar->addAction(tr("閉じる"));
    close->setObjectName(QStringLiteral("CmdClose"));
    connect(save, &QAction::triggered, this, &FrmTblLinks::CmdSaveClick);
    connect(add, &QAction::triggered, this, &FrmTblLinks::CmdAddClick);
    connect(CmdUsedOnly, &QAction::toggled, this, &FrmTblLinks::setUsedOnly);
    connect(close, &QAction::triggered, this, &FrmTblLinks::reject);

    auto *scroll = new QScrollArea(this);
    Canvas = new LinkCanvas(*this, scroll);
    scroll->setWidget(Canvas);
    // The area fills the view and grows with the boxes.
    scroll->setWidgetResizable(true);

    FGridLinks = new QTableWidget(0, 4, this);
    FGridLinks->setObjectName(QStringLiteral("FGridLinks"));
    FGridLinks->setHorizontalHeaderLabels({tr("№"), tr("結合元"), tr("結合先"), tr("ﾚｺｰﾄﾞ結合")});
    FGridLinks->setColumnHidden(0, true);
    FGridLinks->verticalHeader()->hide();
    FGridLinks->horizontalHeader()->setStretchLastSection(true);
    // Cells are read-only; the join kind is changed through each row's combo box in column 3.
    FGridLinks->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(scroll);
    split->addWidget(FGridLinks);
    split->setStretchFactor(0, 1);
    // The canvas takes any extra height; the grid starts at about a quarter of the split.
    split->setSizes({420, 140});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(split, 1);
    resizeWithinScreen(this, QSize(940, 640));

    // An empty view name starts a new, empty view.
    if (!pLViewNm.isEmpty()) {
        QStringList missing, unknownFields;
        const ExternalViewFile file = ReadExternalViewFile(pLViewNm);
        // A read error is shown, but whatever was read is still parsed.
        if (!file.error.isEmpty())
            showMessage(this, QMessageBox::Warning, windowTitle(), file.error);
        ParseExternalView(
            file,
            [this](const QString &table, QList<DbColumnListItem> &columns, QString *error) {
                // Each table named in the file is loaded into a throwaway ClsTbls only to list its
                // columns; a failure returns SetTblFlds's error to the parser.
                ClsTbls probe;
                if (!m_wizard.SetTblFlds(probe, table, QString(), error))
                    return false;
                for (const TblField &f : probe.tables.constFirst().Fields)
                    columns.append({f.FldName, f.FldType, 0, {}});
                return true;
            },
            m_tbls, &missing, &unknownFields);
        if (!missing.isEmpty())
            showMessage(this, QMessageBox::Warning, windowTitle(),
                        tr("次のテーブルが見つからないため、外部ビューから外しました。") + QLatin1Char('\n') +
                            missing.join(QLatin1Char('\n')));
        if (!unknownFields.isEmpty())
            showMessage(this, QMessageBox::Warning, windowTitle(),
                        tr("次のフィールドがテーブルにないため、その結合を外部ビューから外しました。") +
                            QLatin1Char('\n') + unknownFields.join(QLatin1Char('\n')));
    }
    rebuildBoxes();
    refillLinkGrid();
}

FrmTblLinks::~FrmTblLinks() = default;

// First box whose title equals the table name, or nullptr; a linear search of m_boxes.
UTbl *FrmTblLinks::box(const QString &table) const
{
    for (UTbl *b : m_boxes)
        if (b->Title() == table)
            return b;
    return nullptr;
}

UTbl *FrmTblLinks::createBox(const ClsTblFlds &table, int k)
{
    // Layout in 1/1440 inch: five boxes in the first row, the rest in a
    // second row that continues to the right.
    const double px = logicalDpiX() / 1440.0;
    // Box size, gaps and offsets are in 1/1440 inch and px converts them to pixels. Example at 96
    // dpi, px = 1/15: k = 2 gives left 60 + 1935 = 1995, about 133 px; k = 6 starts the second row
    // at top 2835 (189 px), left 60 again.
    const int w = 1815, h = 2655, gap = 120;
    const int left = k <= 5 ? 60 + (k - 1) * (w + gap) : 60 + (k - 6) * (w + gap);
    const int top = k <= 5 ? 60 : h + 180;
    auto *b = new UTbl(table, Canvas);
    b->setGeometry(qRound(left * px), qRound(top * px), qRound(w * px), qRound(h * px));
    // A tick sets FldFlag to -1 and an untick to 0. Ticks raised while boxes are being built are
    // ignored, and rows past the field list are skipped.
    connect(b, &UTbl::ItemChecked, this, [this](const QString &t, int row, bool ticked) {
        if (m_filling)
            return;
        if (ClsTblFlds *tf = m_tbls.Tbl(t); tf && row < tf->Fields.size()) {
            tf->Fields[row].FldFlag = ticked ? -1 : 0;
            changed();
        }
        if (CmdUsedOnly->isChecked())
            box(t)->Fileritem(1);
    });
    // ft and ff are the dragged table and field; t and row are the box and row dropped on, turned
    // into that row's field name.
    connect(b, &UTbl::ItemDragDrop, this,
            [this](const QString &ft, const QString &ff, const QString &t, int row) {
                const ClsTblFlds *tf = m_tbls.Tbl(t);
                if (tf && row < tf->Fields.size())
                    linkFields(ft, ff, t, tf->Fields.at(row).FldName);
            });
    connect(b, &UTbl::titleMenuRequested, this, [this](const QString &t, const QPoint &pos) {
        QMenu menu(this);
        QAction *clear = menu.addAction(tr("テーブルクリア"));
        if (menu.exec(pos) == clear)
            clearTable(t);
    });
    // Moving a box moves its line ends, so the canvas is repainted.
    connect(b, &UTbl::moved, Canvas, qOverload<>(&QWidget::update));
    b->show();
    return b;
}

void FrmTblLinks::rebuildBoxes()
{
    // Keeps UTbl's ItemChecked from marking the view modified while the boxes are recreated.
    m_filling = true;
    qDeleteAll(m_boxes);
    m_boxes.clear();
    int k = 0;
    for (const ClsTblFlds &t : std::as_const(m_tbls.tables))
        m_boxes.append(createBox(t, ++k));
    // The canvas is at least 600 by 300 and leaves a 20 px margin past the farthest box, so the
    // scroll area can reach every box.
    QRect bounds(0, 0, 600, 300);
    for (UTbl *b : std::as_const(m_boxes))
        bounds = bounds.united(b->geometry().adjusted(0, 0, 20, 20));
    Canvas->setMinimumSize(bounds.size());
    // New boxes are filtered again when 使用項目のみ表示 is on.
    if (CmdUsedOnly && CmdUsedOnly->isChecked())
        setUsedOnly(true);
    m_filling = false;
    Canvas->update();
}

void FrmTblLinks::refillLinkGrid()
{
    // Guards the combos' currentIndexChanged so filling the grid never calls setLinkKind.
    m_filling = true;
    FGridLinks->setRowCount(int(m_tbls.links.size()));
    for (int i = 0; i < m_tbls.links.size(); ++i) {
        const ClsTblLink &l = m_tbls.links.at(i);
        // Hidden column 0 holds the link's 1-based number.
        FGridLinks->setItem(i, 0, new QTableWidgetItem(QString::number(i + 1)));
        FGridLinks->setItem(i, 1, new QTableWidgetItem(l.iLnkTblName + QLatin1Char('.') + l.iLnkFldName));
        FGridLinks->setItem(i, 2, new QTableWidgetItem(l.TblName + QLatin1Char('.') + l.LnkFldName));
        auto *kind = new QComboBox(FGridLinks);
        // Source first: which side keeps all its rows.
        kind->addItems({tr("両方に存在"), tr("全て：該当分"), tr("該当分：全て")});
        // kindChoice gives 1 to 3 and the combo's index is one less: INNER 0, RIGHT 2, anything
        // else 1.
        kind->setCurrentIndex(kindChoice(l.Houkou) - 1);
        // Captures the link index; clearLink refills the grid, so every row's index stays aligned
        // with m_tbls.links.
        connect(kind, &QComboBox::currentIndexChanged, this, [this, i](int index) {
            if (!m_filling)
                setLinkKind(i, index + 1);
        });
        FGridLinks->setCellWidget(i, 3, kind);
    }
    FGridLinks->resizeColumnToContents(1);
    FGridLinks->resizeColumnToContents(2);
    // A view without a FROM table takes the first link's source table.
    if (m_tbls.FromTbl.isEmpty() && !m_tbls.links.isEmpty())
        m_tbls.FromTbl = m_tbls.links.constFirst().iLnkTblName;
    m_filling = false;
    Canvas->update();
}

void FrmTblLinks::changed()
{
    m_modified = true;
    Canvas->update();
}

// Each table that fails to load is reported and skipped; the rest are still added. Each new box is
// placed by its position among the tables, and the canvas only grows.
void FrmTblLinks::addTables(const QStringList &names)
{
    for (const QString &name : names) {
        QString error;
        if (!m_wizard.SetTblFlds(m_tbls, name, QString(), &error)) {
            showMessage(this, QMessageBox::Warning, windowTitle(), error);
            continue;
        }
        m_boxes.append(createBox(m_tbls.tables.constLast(), int(m_tbls.tables.size())));
        Canvas->setMinimumSize(Canvas->minimumSize().expandedTo(QSize(
            m_boxes.constLast()->geometry().right() + 20, m_boxes.constLast()->geometry().bottom() + 20)));
        changed();
    }
}

void FrmTblLinks::CmdAddClick()
{
    // A copy of the wizard's list; the dialog marks the chosen items with Tag "1".
    QList<ClsTblListItem> list = m_wizard.tableList();
    for (;;) {
        QStringList chosen;
        // When set, pickTables replaces the selection dialog; its empty result ends the loop.
        if (pickTables) {
            chosen = pickTables(list);
        } else {
            FrmTableSlt dialog(tr("テーブルの追加"), list, this);
            dialog.exec();
            // The dialog repeats until it is cancelled; each accepted round adds its chosen
            // tables.
            if (!dialog.pRtnSts)
                return;
            for (const ClsTblListItem &item : std::as_const(list))
                if (item.Tag == QLatin1String("1"))
                    chosen.append(item.TblName);
        }
        if (chosen.isEmpty() && pickTables)
            return;
        addTables(chosen);
    }
}

bool FrmTblLinks::linkFields(const QString &fromTable, const QString &fromField, const QString &toTable,
                             const QString &toField)
{
    // A field linked to its own table is refused without a message.
    if (fromTable == toTable)
        return false;
    const QString refusal = LinkRefusal(m_tbls, fromTable, fromField, toTable, toField);
    if (!refusal.isEmpty()) {
        showMessage(this, QMessageBox::Warning, windowTitle(), refusal);
        return false;
    }
    ClsTblLink link;
    link.iLnkTblName = fromTable;
    link.iLnkFldName = fromField;
    link.TblName = toTable;
    link.LnkFldName = toField;
    // The link carries the target table's TblSrcName.
    link.TblSrcName = m_tbls.Tbl(toTable)->TblSrcName;
    m_tbls.AddLnk(link);
    if (UTbl *b = box(toTable)) {
        const int row = m_tbls.Tbl(toTable)->fieldIndex(toField);
        // Makes the dropped-on row current in the target box.
        b->List->setCurrentCell(row, 0);
    }
    refillLinkGrid();
    changed();
    return true;
}

// Does nothing when the table has no box, is not in the view, or lacks the field.
void FrmTblLinks::setFieldTicked(const QString &table, const QString &field, bool ticked)
{
    UTbl *b = box(table);
    const ClsTblFlds *t = m_tbls.Tbl(table);
    if (!b || !t)
        return;
    const int row = t->fieldIndex(field);
    if (row >= 0)
        b->List->item(row, 0)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void FrmTblLinks::clearTable(const QString &table)
{
    // All boxes are rebuilt, since each box's place follows its table's order.
    m_tbls.RmvTbl(table);
    rebuildBoxes();
    refillLinkGrid();
    changed();
}

void FrmTblLinks::clearLink(int index)
{
    m_tbls.RmvLnk(index);
    refillLinkGrid();
    changed();
}

// INNER gives 1, RIGHT 3, and LEFT or any other text 2.
int FrmTblLinks::kindChoice(const QString &houkou)
{
    if (houkou == QLatin1String("INNER"))
        return 1;
    return houkou == QLatin1String("RIGHT") ? 3 : 2;
}

void FrmTblLinks::setLinkKind(int index, int choice)
{
    if (index < 0 || index >= m_tbls.links.size())
        return;
    // 1 means INNER, 3 RIGHT, and any other choice LEFT.
    const QString houkou = choice == 1   ? QStringLiteral("INNER")
                           : choice == 3 ? QStringLiteral("RIGHT")
                                         : QStringLiteral("LEFT");
    // Every link to the same table is a condition of one join: they share
    // the kind, and the grid shows it on each of them.
    const QString target = m_tbls.links.at(index).TblName;
    // The previous flag is restored afterwards, so a call made while filling leaves it set.
    const bool filling = std::exchange(m_filling, true);
    for (int i = 0; i < m_tbls.links.size(); ++i) {
        if (m_tbls.links.at(i).TblName != target)
            continue;
        m_tbls.links[i].Houkou = houkou;
        // Updating the other rows' combos here is guarded by m_filling, so it doesn't call
        // setLinkKind again.
        if (auto *kind = qobject_cast<QComboBox *>(FGridLinks->cellWidget(i, 3)))
            kind->setCurrentIndex(choice - 1);
    }
    m_filling = filling;
    changed();
}

void FrmTblLinks::setUsedOnly(bool on)
{
    // Keeps the action in step when called directly; when its toggled signal re-enters here, the
    // check already matches and nothing loops.
    if (CmdUsedOnly->isChecked() != on)
        CmdUsedOnly->setChecked(on);
    for (UTbl *b : std::as_const(m_boxes))
        b->Fileritem(on ? 1 : 0);
    Canvas->update();
}

bool FrmTblLinks::saveTo(const QString &chosen)
{
    QString path = chosen;
    // ".AZV" is added unless the upper-cased path already contains it anywhere; "a.azv" is kept as
    // typed.
    if (!path.toUpper().contains(QLatin1String(".AZV")))
        path += QStringLiteral(".AZV");
    path = ResolveExistingFile(path);
    QString error;
    if (!WriteExternalView(path, m_tbls, m_dbKind, &error)) {
        showMessage(this, QMessageBox::Warning, windowTitle(), error);
        return false;
    }
    // Only a successful write sets the returned path and file name and clears the modified flag.
    pRtnPathFile = path;
    pRtnFileName = QFileInfo(path).fileName();
    m_modified = false;
    return true;
}

void FrmTblLinks::CmdSaveClick()
{
    // The view is checked before any file dialog opens; a refusal shows its message and saves
    // nothing.
    const QString refusal = CheckExternalView(m_tbls);
    if (!refusal.isEmpty()) {
        showMessage(this, QMessageBox::Warning, windowTitle(), refusal);
        return;
    }
    const QString path =
        QFileDialog::getSaveFileName(this, tr("定義の保存"), m_defFolder + QLatin1Char('/'),
                                     tr("外部ビューファイル(*.AZV)") + QStringLiteral(" (*.AZV)"));
    if (!path.isEmpty())
        saveTo(path);
}

void FrmTblLinks::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_firstShow) {
        m_firstShow = false;
        // On the first show only, a view with at most one table opens the add-table dialog. It is
        // queued so the dialog appears after this window is on screen.
        if (m_tbls.tables.size() <= 1)
            QMetaObject::invokeMethod(this, &FrmTblLinks::CmdAddClick, Qt::QueuedConnection);
    }
}

bool FrmTblLinks::confirmClose()
{
    // Unmodified views close at once; otherwise Cancel, the default, keeps the editor open.
    return !m_modified ||
           showMessage(this, QMessageBox::Question, windowTitle(),
                       tr("外部ビューは変更されています。保存せずに閉じますか？"),
                       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Ok;
}

// Escape and the close action both come here, so unsaved changes are always confirmed.
void FrmTblLinks::reject()
{
    if (confirmClose())
        QDialog::done(QDialog::Rejected);
}

} // namespace orvalis
