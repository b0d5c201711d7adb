#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;

namespace orvalis
{

class ClsDatAnz;
struct ClsDatAnzSel;

// The condition panel: one row per search condition of the definition with
// its caption, operator list, value boxes, "～", display box and "..."
// buttons. Bound to a definition (setDefinition), the panel itself keeps
// each condition's CurValue1, CurValue2 and SelKind up to date, inserts a
// condition when a column heading is dropped on it and removes conditions
// from its menu; it tells the window through conditionsChanged() that the
// list of conditions changed (the window then re-lays out its splitter).
class UJkn : public QWidget
{
    Q_OBJECT

public:
    // What a lookup ("..." button, or the silent lookup after leaving value
    // box 1 of a row with a display box) is asked for.
    struct LookupRequest {
        int row = 0;
        int box = 1;         // 1 or 2
        bool silent = false; // fill the display without showing a window
        QString value;       // the box's text
        QString searchText;  // CondSearchText of the value; empty for none
    };
    // Runs a lookup; true on OK with the chosen value and display text. On
    // false, display may hold what the display box shows instead (why a
    // typed value found nothing), else empty.
    using LookupHandler = std::function<bool(const ClsDatAnzSel &sel, const LookupRequest &request,
                                             QString *value, QString *display)>;
    // Opens the condition settings on the definition; true on OK.
    using SettingsHandler = std::function<bool(ClsDatAnz &def)>;

    explicit UJkn(QWidget *parent = nullptr);
    ~UJkn() override;

    // The definition whose conditions the panel shows and edits (not owned);
    // another definition empties the panel until Build.
    void setDefinition(ClsDatAnz *def);
    ClsDatAnz *definition() const { return m_def; }

    // Builds the panel from the definition: with `reset` every condition's
    // current values go back to its initial values first (date keywords
    // expanded). Then Inz, DefFld for each condition and Refresh.
    void Build(bool reset);

    // --- panel operations ------------------------------------------------
    void Inz();                                                 // no rows, the hint shown
    void DefFld(int row, const ClsDatAnzSel &sel);              // builds row `row` (1-based, in order)
    void Refresh();                                             // hint and scroll bar
    int GetIndexByY(int y) const;                               // y in panel coordinates; 0 outside the lists
    void SetLblCapForeColor(int row, const QColor &color = {}); // invalid: the highlight colour
    int JknCmbValue(int row) const;
    QString Text1Value(int row) const;
    QString Text2Value(int row) const;
    void SetDspName(int row, const QString &caption);
    int RowCount() const { return int(m_rows.size()); }

    // Stores every row's box texts, normalised as leaving the box does, into
    // its condition's current values.
    void StoreValues();

    // The "..." buttons and the silent display lookup work once a lookup
    // handler is set (the lookup windows and the calendar); until then the
    // buttons are disabled.
    void setLookupHandler(LookupHandler handler);
    // The menu item "検索条件を一覧で設定(&E)..." is enabled once set.
    void setSettingsHandler(SettingsHandler handler);
    // The background menu opens only while the result grid is enabled.
    void setGridEnabled(bool enabled) { m_gridEnabled = enabled; }

    // The row's controls (null outside the rows), named as in the window.
    QLabel *LblCap(int row) const;
    QComboBox *CmbJkn(int row) const;
    QLineEdit *Text1(int row) const;
    QLineEdit *Text2(int row) const;
    QLineEdit *TxtDsp1(int row) const;
    QLabel *LblFrom(int row) const;
    QPushButton *CmdRtv1(int row) const;
    QPushButton *CmdRtv2(int row) const;
    QComboBox *CmbSel() const { return m_cmbSel; }
    QLabel *hintLabel() const { return m_hint; }
    QScrollBar *scrollBar() const { return m_scroll; }

    // The condition menu "検索条件隠し" for a row (0: the background menu,
    // first item disabled). Runs modally; the caption is red while it is open.
    void showConditionMenu(int row, const QPoint &globalPos);

    // Background of the operator list and value boxes of required conditions.
    static QColor RequiredColor() { return QColor(192, 255, 255); }

signals:
    void TextKeyPress(int key, int row);
    void TextLostFocus(int box, int row, QLineEdit *text, QLineEdit *display);
    void CmbJknClick(int code, int row);
    void LblCapMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int row);
    void BackGroundMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void RequestRtvWin(int row, QLineEdit *text, QLineEdit *display);
    // The definition's list of conditions changed (drop, removal, settings).
    void conditionsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    class Row;

    // False for a row of an earlier build, waiting for deletion.
    bool isCurrent(const Row *row) const;
    Row *rowOf(const QObject *control, int *box = nullptr) const;
    void applyOperator(Row &row, bool moveFocus);
    void onOperatorChosen(Row &row);
    void leaveBox(Row &row, int box);
    void openLookup(Row &row, int box);
    void showListFor(Row &row, int box);
    void closeList();
    void layoutRows();
    void ensureVisible(QWidget *control);
    void runMenuItem(int row, int item);
    void setCaptionColor(QLabel *cap, const QColor &color);
    int px(int twips) const;

    ClsDatAnz *m_def = nullptr;
    QWidget *m_viewport = nullptr;
    QWidget *m_content = nullptr;
    QScrollBar *m_scroll = nullptr;
    QLabel *m_hint = nullptr;
    QComboBox *m_cmbSel = nullptr;
    QPointer<QLineEdit> m_listBox; // the box the shared list stands for
    QList<Row *> m_rows;
    LookupHandler m_lookup;
    SettingsHandler m_settings;
    bool m_gridEnabled = true;
    int m_captionWidth = 0;
};

} // namespace orvalis
