/*
 * Builds and runs a scrolling panel of search-condition rows, one per condition of a bound
 * definition, each with a caption, operator list, value boxes, a display box and lookup buttons.
 * Build clears the panel through Inz, which hides the old rows and deletes them later, then
 * creates each row with DefFld in condition order and lays everything out with Refresh. The panel
 * watches its controls through eventFilter: leaving a value box normalises its text, stores it in
 * the condition and may run a silent lookup. A single shared list is laid over whichever box
 * offers fixed choices. The caption and background menus remove conditions or open the settings
 * and then rebuild the panel.
 */
#include "UJkn.h"
#include "query/SelKind.h"

#include "definition/ClsDatAnz.h"
#include "query/ReportSql.h"
#include "report/ColumnDrag.h"
#include "report/CondPanelRules.h"
#include "report/PanelLists.h"
#include "report/ui/PanelMetrics.h"
#include "shell/ui/ShellDialogs.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolTip>

namespace orvalis
{

namespace
{
// Lengths of a row, 1/1440 inch.
constexpr int kRowPitch = 336;
// All lengths are in twips and go through px before use, so the layout scales with the screen's
// resolution.
constexpr int kControlHeight = 300;
constexpr int kMargin = 120;
constexpr int kGap = 60;
constexpr int kButtonWidth = 300;
constexpr int kFromWidth = 300;
constexpr int kDisplayWidth = 2400;
constexpr int kDefaultBoxWidth = 1500;
constexpr int kValueMaxLength = 50;

// Moves the focus as Tab would. It walks the focus chain from `from`, skips widgets that lack tab
// focus or are hidden or disabled, and stops after one full circle if none qualifies.
void moveFocusOn(QWidget *from)
{
    for (QWidget *next = from->nextInFocusChain(); next && next != from; next = next->nextInFocusChain()) {
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled()) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// Treats both the main Return key and the keypad Enter key as Enter.
bool isEnter(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}
} // namespace

// One condition's controls, children of one row widget that the panel's
// content owns: a rebuilt panel lets go of its rows with deleteLater and Qt
// frees the controls with them. Signal connections use the row as their
// context, so none outlives it.
class UJkn::Row : public QWidget
{
public:
    // Object names let the row widgets be found by name.
    explicit Row(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("CondRow")); }

    // Also the offset into m_rows plus one, because DefFld appends rows in condition order.
    int index = 0; // 1-based, the condition's position
    QLabel *cap = nullptr;
    QComboBox *cmb = nullptr;
    QLineEdit *text1 = nullptr;
    QPushButton *rtv1 = nullptr;
    QLineEdit *dsp1 = nullptr;
    QLabel *from = nullptr;
    QLineEdit *text2 = nullptr;
    QPushButton *rtv2 = nullptr;
    // applyOperator puts tag2 back into box 2 each time the operator is applied.
    QString tag1, tag2; // box values when the row was built
    bool hasLookup = false;
    bool hasDisplay = false;
    QString listValue;

    // Fixed order of the row's controls, used to remove event filters and to find the row's right
    // edge.
    QList<QWidget *> widgets() const { return {cap, cmb, text1, rtv1, dsp1, from, text2, rtv2}; }
};

bool UJkn::isCurrent(const Row *row) const
{
    // Linear search: a row from an earlier build is no longer in m_rows even while it waits for
    // deleteLater.
    return m_rows.contains(row);
}

UJkn::UJkn(QWidget *parent) : QWidget(parent)
{
    // The signals TextLostFocus and RequestRtvWin pass QLineEdit pointers.
    qRegisterMetaType<QLineEdit *>();
    setAcceptDrops(true);
    // The viewport clips the content widget; scrolling moves the content up by the scroll value,
    // so the rows never change position inside it.
    m_viewport = new QWidget(this);
    m_viewport->setObjectName(QStringLiteral("CondViewport"));
    m_content = new QWidget(m_viewport);
    m_content->setObjectName(QStringLiteral("CondRows"));
    m_scroll = new QScrollBar(Qt::Vertical, this);
    m_scroll->hide();
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) { m_content->move(0, -value); });

    // The hint lets mouse events through, so a right-click on an empty panel still reaches
    // mousePressEvent and its background menu.
    m_hint = new QLabel(CondPanelHint(), m_viewport);
    m_hint->setObjectName(QStringLiteral("LblHint"));
    m_hint->setWordWrap(true);
    m_hint->setAttribute(Qt::WA_TransparentForMouseEvents);

    // A single list shared by all rows. It is a child of the content so that it scrolls with the
    // box it covers, and NoInsert keeps typed text out of its items.
    m_cmbSel = new QComboBox(m_content);
    m_cmbSel->setObjectName(QStringLiteral("CmbSel"));
    m_cmbSel->setEditable(true);
    m_cmbSel->setInsertPolicy(QComboBox::NoInsert);
    m_cmbSel->hide();
    m_cmbSel->installEventFilter(this);
    Inz();
}

UJkn::~UJkn()
{
    // The rows are children of the content widget and go with it.
}

void UJkn::setDefinition(ClsDatAnz *def)
{
    // Binding the same definition again keeps the rows and their unsaved box texts.
    if (def == m_def)
        return;
    // The rows belong to the old definition: they go before a box of theirs
    // could be left and write into the new one.
    m_def = nullptr;
    Inz();
    m_def = def;
}

void UJkn::Build(bool reset)
{
    // Values are reset before the old rows go, so the new rows are built from the reset values.
    if (m_def && reset)
        ResetCondValues(*m_def);
    Inz();
    if (m_def) {
        // One caption width for all rows, wide enough for the longest caption.
        m_captionWidth = px(1500);
        const QFontMetrics metrics(font());
        for (int i = 1; i <= m_def->SelCount(); ++i)
            m_captionWidth =
                qMax(m_captionWidth, metrics.horizontalAdvance(m_def->SelInfo(i)->DspName) + px(60));
        for (int i = 1; i <= m_def->SelCount(); ++i)
            DefFld(i, *m_def->SelInfo(i));
    }
    Refresh();
}

void UJkn::Inz()
{
    // The box the list covered was hidden by showListFor; it is shown again and dropped without
    // closeList, so the list's text is not written into a condition.
    if (m_listBox) {
        m_listBox->show();
        m_listBox = nullptr;
    }
    m_cmbSel->hide();
    // Leaving a box of a row that goes must not store its text into the
    // condition that now has the row's number.
    for (const Row *row : std::as_const(m_rows)) {
        for (QWidget *w : row->widgets())
            w->removeEventFilter(this);
    }
    for (Row *row : std::as_const(m_rows)) {
        // Rows can be rebuilt from their own controls' events (the menu of a
        // caption): a row goes once those events are done, and until then
        // its signals reach nothing (isCurrent).
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    // Keeps a usable caption width for rows added through DefFld without a Build.
    if (m_captionWidth == 0)
        m_captionWidth = px(1500);
    Refresh();
}

void UJkn::DefFld(int index, const ClsDatAnzSel &sel)
{
    auto *row = new Row(m_content);
    row->index = index;
    row->hasLookup = !sel.RtvWinFileNm.isEmpty();
    row->hasDisplay = !sel.RtvWinDspFld.isEmpty();
    row->listValue = sel.ListValue;
    m_rows.append(row);

    // The row widget spans the row; its controls sit at its top.
    const int rowTop = px(kMargin / 2) + (index - 1) * px(kRowPitch);
    const int top = 0;
    const int height = px(kControlHeight);
    const Qt::Alignment boxAlign =
        sel.Align == 1 ? Qt::AlignHCenter : (sel.Align == 2 ? Qt::AlignRight : Qt::AlignLeft);
    // A width from the condition is held between 600 and 4500 twips (5000 becomes 4500); zero or
    // less gives 1500.
    const int boxWidth = px(sel.Width > 0 ? qBound(600, int(sel.Width), 4500) : kDefaultBoxWidth);

    row->cap = new QLabel(sel.DspName, row);
    row->cap->setObjectName(QStringLiteral("LblCap"));
    row->cap->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->cap->setGeometry(px(kMargin), top, m_captionWidth, height);
    row->cap->installEventFilter(this);
    int x = px(kMargin) + m_captionWidth + px(kGap);

    row->cmb = new QComboBox(row);
    row->cmb->setObjectName(QStringLiteral("CmbJkn"));
    for (const CodeItem &item : CondOperatorItems(sel.FldType, sel.SelKind))
        row->cmb->addItem(item.label, item.code);
    // If SelKind is not among the operator items, findData returns -1 and the list shows no
    // choice, so the current data reads as 0.
    row->cmb->setCurrentIndex(row->cmb->findData(int(sel.SelKind)));
    // The list is at least 1400 twips wide and grows to fit its longest operator.
    const int cmbWidth = qMax(px(1400), row->cmb->sizeHint().width());
    row->cmb->setGeometry(x, top, cmbWidth, height);
    row->cmb->installEventFilter(this);
    connect(row->cmb, &QComboBox::activated, row, [this, row]() {
        if (isCurrent(row))
            onOperatorChosen(*row);
    });
    x += cmbWidth + px(kGap);

    auto makeBox = [&](const QString &name, const QString &value) {
        auto *box = new QLineEdit(value, row);
        box->setObjectName(name);
        box->setMaxLength(kValueMaxLength);
        box->setAlignment(boxAlign | Qt::AlignVCenter);
        PressKey(box);
        box->installEventFilter(this);
        // Only rows with a list value get the arrow action and the deferred list in eventFilter's
        // FocusIn.
        if (!row->listValue.isEmpty()) {
            // The list shows its arrow before the box has the focus; a click
            // on it opens the list as entering the box does.
            QAction *drop =
                box->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
            drop->setObjectName(QStringLiteral("ActListDrop"));
            drop->setToolTip(QStringLiteral("一覧から選ぶ"));
            connect(drop, &QAction::triggered, row, [this, row, box] {
                if (!isCurrent(row))
                    return;
                // Without the focus, focusing the box starts the deferred showListFor from
                // FocusIn, so the list is not opened twice.
                if (box->hasFocus())
                    showListFor(*row, box == row->text1 ? 1 : 2);
                else
                    box->setFocus(Qt::MouseFocusReason);
            });
        }
        return box;
    };
    auto makeButton = [&](const QString &name, int box) {
        auto *button = new QPushButton(QStringLiteral("..."), row);
        button->setObjectName(name);
        // setLookupHandler enables the buttons of existing rows later.
        button->setEnabled(bool(m_lookup));
        connect(button, &QPushButton::clicked, row, [this, row, box]() {
            if (isCurrent(row))
                openLookup(*row, box);
        });
        return button;
    };

    row->text1 = makeBox(QStringLiteral("Text1"), sel.CurValue1);
    row->tag1 = sel.CurValue1;
    row->text1->setGeometry(x, top, boxWidth, height);
    x += boxWidth;
    row->rtv1 = makeButton(QStringLiteral("CmdRtv1"), 1);
    row->rtv1->setGeometry(x, top, px(kButtonWidth), height);
    // A row without a lookup keeps its button hidden, and the next controls take its place.
    if (row->hasLookup)
        x += px(kButtonWidth);
    x += px(kGap);

    // The display box and "～" share one x position: applyOperator shows "～" only for a range and
    // the display only when it is not a range, so they never appear together.
    row->dsp1 = new QLineEdit(row);
    row->dsp1->setObjectName(QStringLiteral("TxtDsp1"));
    row->dsp1->setReadOnly(true);
    row->dsp1->setFocusPolicy(Qt::ClickFocus);
    row->dsp1->setGeometry(x, top, px(kDisplayWidth), height);

    row->from = new QLabel(QStringLiteral("～"), row);
    row->from->setObjectName(QStringLiteral("LblFrom"));
    row->from->setAlignment(Qt::AlignCenter);
    row->from->setGeometry(x, top, px(kFromWidth), height);
    // Only the width of "～" advances x, so box 2 follows "～" directly.
    x += px(kFromWidth);

    row->text2 = makeBox(QStringLiteral("Text2"), sel.CurValue2);
    row->tag2 = sel.CurValue2;
    row->text2->setGeometry(x, top, boxWidth, height);
    x += boxWidth;
    row->rtv2 = makeButton(QStringLiteral("CmdRtv2"), 2);
    row->rtv2->setGeometry(x, top, px(kButtonWidth), height);
    // The row is as wide as its rightest control, hidden controls included, so switching operators
    // does not change its width.
    int right = 0;
    for (const QWidget *w : row->widgets())
        right = qMax(right, w->geometry().right() + 1);
    row->setGeometry(0, rowTop, right, height);

    // Required conditions colour both the Base and the Button roles, so every style used for the
    // operator list and boxes shows the colour.
    if (sel.HisInpFlg) {
        for (QWidget *w : {static_cast<QWidget *>(row->cmb), static_cast<QWidget *>(row->text1),
                           static_cast<QWidget *>(row->text2)}) {
            QPalette pal = w->palette();
            pal.setColor(QPalette::Base, RequiredColor());
            pal.setColor(QPalette::Button, RequiredColor());
            w->setPalette(pal);
        }
        // The style paints a closed list with a shaded button face; the
        // colour must show on the list as it does on the boxes.
        row->cmb->setStyleSheet(
            QStringLiteral("QComboBox { background-color: %1; border: 1px solid palette(mid);"
                           " border-radius: 2px; padding-left: 3px; }")
                .arg(RequiredColor().name()));
    }
    // An invalid colour gives the panel's highlight colour.
    setCaptionColor(row->cap, {});
    row->show();
    row->cap->show();
    row->cmb->show();
    row->text1->show();
    // The visibility of box 2, "～", button 2 and the display box is left to applyOperator.
    row->rtv1->setVisible(row->hasLookup);
    applyOperator(*row, false);
}

void UJkn::applyOperator(Row &row, bool moveFocus)
{
    // Only the range operator shows box 2 with "～"; every other operator shows the display box
    // instead, when the condition has one.
    const bool range = row.cmb->currentData().toInt() == SelRange;
    row.text2->setText(row.tag2);
    row.from->setVisible(range);
    row.text2->setVisible(range);
    row.rtv2->setVisible(range && row.hasLookup);
    row.dsp1->setVisible(!range && row.hasDisplay);
    if (moveFocus)
        row.text1->setFocus(Qt::OtherFocusReason);
}

void UJkn::onOperatorChosen(Row &row)
{
    const int code = row.cmb->currentData().toInt();
    applyOperator(row, false);
    if (m_def) {
        // A condition missing from the definition leaves only the panel updated, but the signal
        // still goes out.
        if (const std::shared_ptr<ClsDatAnzSel> sel = m_def->SelInfo(row.index)) {
            sel->SelKind = qint16(code);
            // Value 2 went back to its initial text; the condition follows what
            // the box shows.
            sel->CurValue2 = row.text2->text();
        }
    }
    emit CmbJknClick(code, row.index);
    row.text1->setFocus(Qt::OtherFocusReason);
}

void UJkn::Refresh()
{
    const int pitch = px(kRowPitch);
    // Example: five rows take 120 + 5 × 336 = 1800 twips; the bar appears only when that is taller
    // than the panel.
    const int contentHeight = m_rows.isEmpty() ? 0 : px(kMargin) + int(m_rows.size()) * pitch;
    const bool scroll = contentHeight > height();
    const int barWidth = scroll ? m_scroll->sizeHint().width() : 0;
    m_viewport->setGeometry(0, 0, width() - barWidth, height());
    int contentWidth = m_viewport->width();
    for (const Row *row : std::as_const(m_rows))
        contentWidth = qMax(contentWidth, row->geometry().right() + px(kMargin));
    // The content is at least as tall as the viewport, so clicks below the last row land on the
    // panel.
    m_content->resize(contentWidth, qMax(contentHeight, m_viewport->height()));
    m_scroll->setVisible(scroll);
    m_scroll->setGeometry(width() - barWidth, 0, barWidth, height());
    m_scroll->setSingleStep(pitch);
    m_scroll->setPageStep(qMax(1, height()));
    // The range ends where the last row's bottom meets the viewport's bottom; without scrolling it
    // is 0, which resets the value.
    m_scroll->setRange(0, scroll ? contentHeight - height() : 0);
    m_content->move(0, -m_scroll->value());
    m_hint->setVisible(m_rows.isEmpty());
    m_hint->setGeometry(
        px(kMargin), px(kMargin), qMax(0, m_viewport->width() - 2 * px(kMargin)),
        qMax(m_hint->heightForWidth(m_viewport->width() - 2 * px(kMargin)), px(kControlHeight)));
    m_hint->raise();
}

int UJkn::GetIndexByY(int y) const
{
    // Converts a panel y into content coordinates by removing the viewport's offset and adding the
    // scroll value.
    const int contentY = y - m_viewport->y() + m_scroll->value();
    for (const Row *row : m_rows) {
        const QRect g = row->geometry();
        if (contentY >= g.top() && contentY <= g.bottom())
            return row->index;
    }
    return 0;
}

void UJkn::SetLblCapForeColor(int index, const QColor &color)
{
    if (QLabel *cap = LblCap(index))
        setCaptionColor(cap, color);
}

void UJkn::setCaptionColor(QLabel *cap, const QColor &color)
{
    QPalette pal = cap->palette();
    // An invalid colour restores the default caption colour, the palette's highlight.
    pal.setColor(QPalette::WindowText, color.isValid() ? color : palette().color(QPalette::Highlight));
    cap->setPalette(pal);
}

int UJkn::JknCmbValue(int index) const
{
    const QComboBox *cmb = CmbJkn(index);
    // 0 for a row number outside the rows.
    return cmb ? cmb->currentData().toInt() : 0;
}

QString UJkn::Text1Value(int index) const
{
    const QLineEdit *box = Text1(index);
    return box ? box->text() : QString();
}

QString UJkn::Text2Value(int index) const
{
    const QLineEdit *box = Text2(index);
    return box ? box->text() : QString();
}

void UJkn::SetDspName(int index, const QString &caption)
{
    if (QLabel *cap = LblCap(index))
        cap->setText(caption);
}

void UJkn::StoreValues()
{
    // Closing the list first writes its text back into its box, so that text is stored too.
    closeList();
    if (!m_def)
        return;
    // The run uses the values as leaving the boxes would show them, also
    // when it starts without the focus leaving the box (a key, a menu).
    for (const Row *row : std::as_const(m_rows)) {
        if (const std::shared_ptr<ClsDatAnzSel> sel = m_def->SelInfo(row->index)) {
            const QString fldType = CondColumnType(*m_def, *sel);
            for (QLineEdit *box : {row->text1, row->text2}) {
                const QString shown = NormalizeCondValue(fldType, sel->FormatString, box->text());
                // setText is called only when the text changes, so boxes that are already normal
                // keep their cursor and undo history.
                if (shown != box->text())
                    box->setText(shown);
            }
            sel->CurValue1 = row->text1->text();
            sel->CurValue2 = row->text2->text();
        }
    }
}

void UJkn::setLookupHandler(LookupHandler handler)
{
    m_lookup = std::move(handler);
    for (const Row *row : std::as_const(m_rows)) {
        row->rtv1->setEnabled(bool(m_lookup));
        row->rtv2->setEnabled(bool(m_lookup));
    }
}

void UJkn::setSettingsHandler(SettingsHandler handler)
{
    m_settings = std::move(handler);
}

// Each accessor maps a 1-based row number to m_rows[index - 1] and returns null outside 1 to
// RowCount.
#define ORVALIS_ROW_CONTROL(Type, Name, member)                                                              \
    Type *UJkn::Name(int index) const                                                                        \
    {                                                                                                        \
        return index >= 1 && index <= m_rows.size() ? m_rows.at(index - 1)->member : nullptr;                \
    }
ORVALIS_ROW_CONTROL(QLabel, LblCap, cap)
ORVALIS_ROW_CONTROL(QComboBox, CmbJkn, cmb)
ORVALIS_ROW_CONTROL(QLineEdit, Text1, text1)
ORVALIS_ROW_CONTROL(QLineEdit, Text2, text2)
ORVALIS_ROW_CONTROL(QLineEdit, TxtDsp1, dsp1)
ORVALIS_ROW_CONTROL(QLabel, LblFrom, from)
ORVALIS_ROW_CONTROL(QPushButton, CmdRtv1, rtv1)
ORVALIS_ROW_CONTROL(QPushButton, CmdRtv2, rtv2)
#undef ORVALIS_ROW_CONTROL

UJkn::Row *UJkn::rowOf(const QObject *control, int *box) const
{
    // Only value boxes set `box` (1 or 2); the caption and operator list return their row and
    // leave it as set. Other controls return null.
    for (Row *row : m_rows) {
        if (control == row->text1 || control == row->text2) {
            if (box)
                *box = control == row->text1 ? 1 : 2;
            return row;
        }
        if (control == row->cap || control == row->cmb)
            return row;
    }
    return nullptr;
}

void UJkn::leaveBox(Row &row, int box)
{
    if (!m_def)
        return;
    // A row whose condition no longer exists stores nothing and sends no signal.
    const std::shared_ptr<ClsDatAnzSel> sel = m_def->SelInfo(row.index);
    if (!sel)
        return;
    QLineEdit *edit = box == 1 ? row.text1 : row.text2;
    const QString fldType = CondColumnType(*m_def, *sel);
    const QString shown = NormalizeCondValue(fldType, sel->FormatString, edit->text());
    // A value used otherwise than it may have been meant says so beside its box.
    const QString note = CondValueNote(fldType, edit->text());
    // Setting the tooltip each time clears the note from an earlier value that the new value no
    // longer needs.
    edit->setToolTip(note);
    if (!note.isEmpty())
        QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), note, edit);
    if (shown != edit->text())
        edit->setText(shown);
    if (box == 2) {
        sel->CurValue2 = shown;
    } else {
        // Compares with the stored value before overwriting it, to decide whether the lookup below
        // is needed.
        const bool unchanged = sel->CurValue1 == shown;
        sel->CurValue1 = shown;
        if (row.hasDisplay) {
            if (shown.isEmpty()) {
                row.dsp1->clear();
            } else if (m_lookup && !(unchanged && !row.dsp1->text().isEmpty())) {
                const QString search = CondSearchText(fldType, *sel, shown);
                // The request is silent only when CondSearchText gives a search text; otherwise
                // the handler gets an empty search.
                const LookupRequest request{row.index, 1, !search.isEmpty(), shown, search};
                QString value, display;
                if (m_lookup(*sel, request, &value, &display)) {
                    row.text1->setText(value);
                    row.dsp1->setText(display);
                    // The value returned by the lookup replaces the typed one in both the box and
                    // the condition.
                    sel->CurValue1 = value;
                } else {
                    // The handler may say why nothing was found.
                    row.dsp1->setText(display);
                }
            }
        }
    }
    // Sent after the condition is updated, so receivers read the normalised value.
    emit TextLostFocus(box, row.index, edit, row.dsp1);
}

void UJkn::openLookup(Row &row, int box)
{
    QLineEdit *edit = box == 1 ? row.text1 : row.text2;
    // Only box 1 has a display box; a lookup from box 2 fills the value alone.
    QLineEdit *display = box == 1 ? row.dsp1 : nullptr;
    // Sent before the handler runs, and also when no handler or condition exists.
    emit RequestRtvWin(row.index, edit, display);
    if (!m_def || !m_lookup)
        return;
    const std::shared_ptr<ClsDatAnzSel> sel = m_def->SelInfo(row.index);
    if (!sel)
        return;
    const LookupRequest request{row.index, box, false, edit->text(), QString()};
    QString value, text;
    if (m_lookup(*sel, request, &value, &text)) {
        edit->setText(value);
        if (display)
            display->setText(text);
    } else if (display) {
        display->clear();
    }
    (box == 1 ? sel->CurValue1 : sel->CurValue2) = edit->text();
    edit->setFocus(Qt::OtherFocusReason);
}

void UJkn::showListFor(Row &row, int box)
{
    QLineEdit *edit = box == 1 ? row.text1 : row.text2;
    // The deferred call from FocusIn may come after the focus has moved on or after the box was
    // hidden; then no list opens.
    if (!edit->hasFocus() || !edit->isVisible())
        return;
    edit->selectAll();
    m_cmbSel->clear();
    // Choices are separated by tabs. If the box's text matches none of them, findText gives -1,
    // and setEditText still shows the typed text.
    m_cmbSel->addItems(row.listValue.split(QLatin1Char('\t')));
    m_cmbSel->setCurrentIndex(m_cmbSel->findText(edit->text()));
    m_cmbSel->setEditText(edit->text());
    // The list lies on the content, over the box.
    m_cmbSel->setGeometry(QRect(edit->mapTo(m_content, QPoint(0, 0)), edit->size()));
    m_listBox = edit;
    // Placing the list right after the box in the tab order means Tab or Enter from the list
    // continues to the control after the box, which is hidden meanwhile.
    QWidget::setTabOrder(edit, m_cmbSel);
    m_cmbSel->show();
    m_cmbSel->raise();
    m_cmbSel->setFocus(Qt::OtherFocusReason);
    edit->hide();
}

void UJkn::closeList()
{
    if (!m_listBox)
        return;
    QLineEdit *edit = m_listBox;
    // Cleared before the box is shown again and leaveBox runs, so a focus change during these
    // steps cannot close the list a second time.
    m_listBox = nullptr;
    // The list's text is cut to the box's maximum of 50 characters.
    edit->setText(m_cmbSel->currentText().left(kValueMaxLength));
    edit->show();
    m_cmbSel->hide();
    int box = 0;
    if (Row *row = rowOf(edit, &box))
        leaveBox(*row, box);
}

void UJkn::ensureVisible(QWidget *control)
{
    if (!m_scroll->isVisible())
        return;
    const QRect g(control->mapTo(m_content, QPoint(0, 0)), control->size());
    // Scrolls just far enough to show the control, leaving half a margin above or below it.
    if (g.top() < m_scroll->value())
        m_scroll->setValue(g.top() - px(kMargin / 2));
    else if (g.bottom() > m_scroll->value() + m_viewport->height())
        m_scroll->setValue(g.bottom() - m_viewport->height() + px(kMargin / 2));
}

bool UJkn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_cmbSel) {
        // Enter in the list moves on like Tab and does not reach the list.
        if (isEnter(event)) {
            moveFocusOn(m_cmbSel);
            return true;
        }
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // Focus lost to the list's own popup or to another window keeps the list open; any
            // other loss closes it and stores its text.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                closeList();
        }
        return false;
    }
    int box = 0;
    Row *row = rowOf(watched, &box);
    if (!row)
        return QWidget::eventFilter(watched, event);

    if (watched == row->cap) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            emit LblCapMouseDown(mouse->button(), mouse->modifiers(), row->index);
            // Shift with the right button only sends LblCapMouseDown; without Shift the menu opens
            // and the press goes no further.
            if (mouse->button() == Qt::RightButton && !(mouse->modifiers() & Qt::ShiftModifier)) {
                showConditionMenu(row->index, mouse->globalPosition().toPoint());
                return true;
            }
        }
        return false;
    }
    if (event->type() == QEvent::FocusIn)
        ensureVisible(static_cast<QWidget *>(watched));
    if (watched == row->cmb) {
        if (isEnter(event)) {
            moveFocusOn(row->cmb);
            return true;
        }
        return false;
    }

    // A value box.
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Every key reaches the box, date boxes included: era dates
        // ("R07/01/05", "令和7年1月5日") need their letters; what cannot be read
        // as a date is refused when the run starts, never cut while typing.
        const auto *key = static_cast<QKeyEvent *>(event);
        emit TextKeyPress(key->key(), row->index);
        return false;
    }
    case QEvent::FocusIn:
        if (!row->listValue.isEmpty()) {
            QPointer<QLineEdit> edit = static_cast<QLineEdit *>(watched);
            const int index = row->index;
            // Deferred until the focus change is finished. Rows may be rebuilt meanwhile, so the
            // call checks that the box still exists and is still that row's box.
            QTimer::singleShot(0, this, [this, edit, index, box]() {
                if (edit && index <= m_rows.size() &&
                    (box == 1 ? m_rows.at(index - 1)->text1 : m_rows.at(index - 1)->text2) == edit)
                    showListFor(*m_rows.at(index - 1), box);
            });
        }
        return false;
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Opening a menu or switching windows does not commit the box; the value is stored when
        // focus really moves on.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            leaveBox(*row, box);
        return false;
    }
    default:
        return false;
    }
}

void UJkn::showConditionMenu(int index, const QPoint &globalPos)
{
    QMenu menu(QStringLiteral("検索条件隠し"), this);
    menu.setObjectName(QStringLiteral("MnuJkn"));
    QAction *removeOne = menu.addAction(QStringLiteral("検索条件から削除(&D)"));
    QAction *removeAll = menu.addAction(QStringLiteral("すべての検索条件を削除(&A)"));
    QAction *settings = menu.addAction(QStringLiteral("検索条件を一覧で設定(&E)..."));
    // Row 0 means the background menu, where removing a single condition has no target.
    removeOne->setEnabled(index > 0);
    settings->setEnabled(bool(m_settings));
    if (index > 0)
        SetLblCapForeColor(index, QColor(255, 0, 0));
    const QAction *chosen = nullptr;
    // Only the chosen action is recorded here; its work runs after exec returns.
    connect(&menu, &QMenu::triggered, &menu, [&chosen](QAction *action) { chosen = action; });
    menu.exec(globalPos);
    // The colour is restored before runMenuItem rebuilds the rows, while `index` still names the
    // captions shown during the menu.
    if (index > 0)
        SetLblCapForeColor(index);
    if (chosen == removeOne)
        runMenuItem(index, 1);
    else if (chosen == removeAll)
        runMenuItem(index, 2);
    else if (chosen == settings)
        runMenuItem(index, 3);
}

void UJkn::runMenuItem(int index, int item)
{
    if (!m_def)
        return;
    // Typed values are stored before the rows are rebuilt from the definition, so they survive.
    StoreValues();
    if (item == 1) {
        m_def->RmvSelInfo(index);
        Build(false);
    } else if (item == 2) {
        // Removes conditions from the last to the first, so each removal uses a valid position.
        while (m_def->SelCount() > 0)
            m_def->RmvSelInfo(m_def->SelCount());
        Build(false);
    } else if (item == 3) {
        // A missing handler or a cancelled dialog leaves the panel as it is and sends no signal.
        if (!m_settings || !m_settings(*m_def))
            return;
        // Settings rebuild the panel with `reset`, so the conditions take their initial values
        // again.
        Build(true);
    }
    emit conditionsChanged();
}

void UJkn::resizeEvent(QResizeEvent *)
{
    Refresh();
}

void UJkn::wheelEvent(QWheelEvent *event)
{
    if (!m_scroll->isVisible())
        return;
    // One wheel notch reports 120 and moves one row pitch; for example, a delta of -240 scrolls
    // two rows down.
    const int steps = event->angleDelta().y() / 120;
    m_scroll->setValue(m_scroll->value() - steps * m_scroll->singleStep());
    event->accept();
}

void UJkn::mousePressEvent(QMouseEvent *event)
{
    emit BackGroundMouseDown(event->button(), event->modifiers());
    // The background menu opens only while the grid is enabled; the press signal is sent in every
    // case.
    if (event->button() == Qt::RightButton && !(event->modifiers() & Qt::ShiftModifier) && m_gridEnabled)
        showConditionMenu(0, event->globalPosition().toPoint());
}

void UJkn::dragEnterEvent(QDragEnterEvent *event)
{
    // Only a drag that carries a column index of 1 or more is accepted, and only while a
    // definition is bound.
    if (m_def && ColumnIndexFromMime(event->mimeData()) > 0)
        event->acceptProposedAction();
}

void UJkn::dragMoveEvent(QDragMoveEvent *event)
{
    if (m_def && ColumnIndexFromMime(event->mimeData()) > 0)
        event->acceptProposedAction();
}

void UJkn::dropEvent(QDropEvent *event)
{
    const int colIndex = ColumnIndexFromMime(event->mimeData());
    if (!m_def || colIndex < 1)
        return;
    event->acceptProposedAction();
    // Values are stored before the insert, because the Build(false) that follows rebuilds every
    // row from the definition.
    StoreValues();
    // The drop position picks the row the new condition goes at, through GetIndexByY.
    if (!InsertConditionFromColumn(*m_def, colIndex, GetIndexByY(event->position().toPoint().y())))
        return;
    Build(false);
    emit conditionsChanged();
}

int UJkn::px(int twips) const
{
    // Twips are 1/1440 inch; the conversion uses this widget's screen.
    return TwipsToPixels(this, twips);
}

} // namespace orvalis
