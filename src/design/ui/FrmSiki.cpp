/*
 * Adds or edits one formula: its name, type, display format and expression, with a calculator-like
 * pad and a list of the report's columns that insert text at the cursor. Prepare fills the widgets
 * from the Po and pi fields, clearing the outputs first when piEditMode is 0, and must run before
 * showing. Changing the type refills the format choices while keeping what was typed. CmdOKClick
 * rejects empty text, may propose a numeric type, runs CheckFormula, and writes PoSikiString,
 * PoSikiType and poSikiFmtstring and sets poCmdOK only once the user accepts.
 */
#include "design/ui/FrmSiki.h"

#include "definition/FieldVocabulary.h"
#include "design/DesignLists.h"
#include "design/FormulaCheck.h"
#include "report/ui/GridFont.h"
#include "shell/ui/MessageSink.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPlainTextEdit>

namespace orvalis
{

FrmSiki::FrmSiki(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSiki"));
    // Column 0 holds the captions, columns 1 and 2 the inputs, and column 3 the list of the
    // report's columns.
    auto *layout = new QGridLayout(this);
    LblName = new QLabel(this);
    LblName->setObjectName(QStringLiteral("LblName"));
    QFont bold = LblName->font();
    bold.setBold(true);
    LblName->setFont(bold);
    layout->addWidget(new QLabel(QStringLiteral("式名:"), this), 0, 0);
    layout->addWidget(LblName, 0, 1, 1, 2);

    layout->addWidget(new QLabel(QStringLiteral("属性"), this), 1, 0);
    CmbType = new QComboBox(this);
    CmbType->setObjectName(QStringLiteral("CmbType"));
    // The combo's indices follow FormulaTypeLabels; FormulaTypeIndex and FormulaTypeOfIndex
    // convert between these indices and type texts.
    CmbType->addItems(FormulaTypeLabels());
    layout->addWidget(CmbType, 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("書式"), this), 2, 0);
    CmbFormat = new QComboBox(this);
    CmbFormat->setObjectName(QStringLiteral("CmbFormat"));
    // Editable, so a format outside the listed ones can be typed.
    CmbFormat->setEditable(true);
    CmbFormat->setMinimumWidth(200);
    layout->addWidget(CmbFormat, 2, 1);

    layout->addWidget(new QLabel(QStringLiteral("計算式"), this), 3, 0, Qt::AlignTop);
    TxtSiki = new QPlainTextEdit(this);
    TxtSiki->setObjectName(QStringLiteral("TxtSiki"));
    QFont mono = gridFont(1);
    mono.setStyleHint(QFont::Monospace);
    TxtSiki->setFont(mono);
    TxtSiki->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TxtSiki->setMinimumSize(420, 120);
    layout->addWidget(TxtSiki, 3, 1, 1, 2);

    // The pad, laid out like a calculator.
    auto *pad = new QGroupBox(this);
    auto *padLayout = new QGridLayout(pad);
    padLayout->setSpacing(2);
    // Each key gives its button caption, the text it inserts, its tooltip, and its cell and column
    // span in the pad; @IF and @CASE span the four columns 3 to 6 under the operators.
    const struct {
        const char *caption;
        const char *text;
        const char *tip;
        int row, col, span;
    } keys[] = {
        {"７", "7", "", 0, 0, 1},
        {"８", "8", "", 0, 1, 1},
        {"９", "9", "", 0, 2, 1},
        {"４", "4", "", 1, 0, 1},
        {"５", "5", "", 1, 1, 1},
        {"６", "6", "", 1, 2, 1},
        {"１", "1", "", 2, 0, 1},
        {"２", "2", "", 2, 1, 1},
        {"３", "3", "", 2, 2, 1},
        {"０", "0", "", 3, 0, 1},
        {"000", "000", "", 3, 1, 1},
        {"．", ".", "", 3, 2, 1},
        {"＋", "+", "", 0, 3, 1},
        {"－", "-", "", 0, 4, 1},
        {"×", "*", "", 1, 3, 1},
        {"÷", "/", "", 1, 4, 1},
        {"＆", "&", "文字同士を連結します.", 0, 5, 1},
        {"_", "_", "文字同士を連結します.(複数行表示)", 0, 6, 1},
        {"@IF", "@IF(", "条件式: @IF(検査式, 真の場合の値, 偽の場合の値)", 2, 3, 4},
        {"@CASE", "@CASE(", "条件式: @CASE(検査式, 真の場合の値)　を複数行に記述します。", 3, 3, 4},
    };
    for (const auto &k : keys) {
        auto *b = new QPushButton(QString::fromUtf8(k.caption), pad);
        const QString text = QString::fromUtf8(k.text);
        // The text is also kept as a button property; the click itself inserts the copy captured
        // in the lambda.
        b->setProperty("insertText", text);
        b->setToolTip(QString::fromUtf8(k.tip));
        // NoFocus keeps the keyboard focus and cursor in the formula box when a key is clicked.
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumWidth(36);
        padLayout->addWidget(b, k.row, k.col, 1, k.span);
        connect(b, &QPushButton::clicked, this, [this, text] { InsertText(text); });
        padButtons << b;
    }
    layout->addWidget(pad, 4, 1, 1, 2);

    Cols = new UCols(this);
    Cols->setMinimumWidth(180);
    layout->addWidget(new QLabel(QStringLiteral("表項目:"), this), 0, 3);
    layout->addWidget(Cols, 1, 3, 4, 1);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("CmdOK"));
    auto *cancel = new QPushButton(QStringLiteral("キャンセル(&C)"), this);
    cancel->setObjectName(QStringLiteral("CmdCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons, 5, 0, 1, 4);

    connect(CmbType, &QComboBox::currentIndexChanged, this, &FrmSiki::fillFormats);
    connect(TxtSiki, &QPlainTextEdit::textChanged, this, &FrmSiki::updateTip);
    // The double-click gives a list position; the matching entry's display name goes in as {name},
    // and a position with no entry inserts nothing.
    connect(Cols, &UCols::DblClick, this, [this](int position) {
        for (const UCols::Entry &e : piColumns)
            if (e.position == position) {
                InsertText(QLatin1Char('{') + e.dspName + QLatin1Char('}'));
                return;
            }
    });
    connect(ok, &QPushButton::clicked, this, &FrmSiki::CmdOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FrmSiki::Prepare()
{
    // Mode 0 is adding; any other value edits the current outputs.
    setWindowTitle(piEditMode == 0 ? QStringLiteral("式の追加") : QStringLiteral("式の編集"));
    if (piEditMode == 0) {
        PoSikiType.clear();
        poSikiFmtstring.clear();
        PoSikiString.clear();
    }
    LblName->setText(piSikiName);
    const int index = FormulaTypeIndex(PoSikiType);
    // setCurrentIndex emits nothing when the index does not change, so the formats are filled
    // directly in that case.
    if (CmbType->currentIndex() == index)
        fillFormats(index);
    else
        CmbType->setCurrentIndex(index);
    // Set after the formats are filled, because fillFormats puts back whatever text the box held
    // before.
    CmbFormat->setEditText(poSikiFmtstring);
    // The box works with LF; FormulaInputText makes CR LF again at OK.
    QString text = PoSikiString;
    TxtSiki->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    Cols->SetEntries(piColumns);
    poCmdOK = false;
    // The window is fixed to the layout's preferred size for the filled contents.
    setFixedSize(sizeHint());
}

void FrmSiki::fillFormats(int typeIndex)
{
    // Clearing an editable combo loses its text, so the typed format is saved and restored over
    // the new list.
    const QString typed = CmbFormat->currentText();
    CmbFormat->clear();
    CmbFormat->addItems(FormulaFormats(typeIndex));
    CmbFormat->setEditText(typed);
}

void FrmSiki::updateTip()
{
    const QString text = TxtSiki->toPlainText();
    // The tooltip follows the text's prefix, matched case-sensitively, as it is typed.
    if (text.startsWith(QStringLiteral("@IF")))
        TxtSiki->setToolTip(QStringLiteral("@IF([検査式], [真の場合の値], [偽の場合の値])"));
    else if (text.startsWith(QStringLiteral("@CASE")))
        TxtSiki->setToolTip(QStringLiteral("@CASE(検査式, 真の場合の値)　を複数行に記述します。"));
    else
        TxtSiki->setToolTip(QString());
}

void FrmSiki::InsertText(const QString &text)
{
    QTextCursor cursor = TxtSiki->textCursor();
    const int at = cursor.position();
    // The selection is dropped rather than replaced: the text goes in at the cursor's own end and
    // the selected text stays.
    cursor.clearSelection();
    cursor.setPosition(at);
    cursor.insertText(text);
    TxtSiki->setTextCursor(cursor);
    TxtSiki->setFocus();
}

void FrmSiki::CmdOKClick()
{
    const QString typed = TxtSiki->toPlainText();
    // Only a truly empty box is refused; text of only spaces or line breaks goes on to the checks.
    if (typed.isEmpty()) {
        showMessage(this, QMessageBox::NoIcon, windowTitle(), QStringLiteral("式を入力してください。"));
        return;
    }
    // Arithmetic over numbers kept as text would show the calculation
    // ("21012-18024"), not its result: the numeric type is proposed.
    if (fieldTypeOf(FormulaTypeOfIndex(CmbType->currentIndex())) == FieldType::String &&
        FormulaIsNumericArithmetic(typed, piFormulaColumns)) {
        const QMessageBox::StandardButton answer = showMessage(
            this, QMessageBox::Question, windowTitle(),
            QStringLiteral("式は数値の計算です。タイプを「数値」にして登録しますか？") + QLatin1Char('\n') +
                QStringLiteral("「いいえ」では、計算せずに文字として表示します。"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        // Cancel returns to editing, Yes switches the combo to the number type, and No keeps the
        // text type.
        if (answer == QMessageBox::Cancel)
            return;
        if (answer == QMessageBox::Yes)
            CmbType->setCurrentIndex(FormulaTypeIndex(fieldTypeText(FieldType::Number)));
    }
    // The type is read again because the proposal may have changed the combo.
    const QString type = FormulaTypeOfIndex(CmbType->currentIndex());
    const FormulaProblems problems = CheckFormula(typed, type, piFormulaColumns);
    // Problems do not block: OK registers anyway, and Cancel, the default, returns to editing.
    if (!problems.isEmpty() &&
        showMessage(this, QMessageBox::Warning, windowTitle(),
                    QStringLiteral("式に次の問題があります。") + QLatin1Char('\n') + problems.text() +
                        QLatin1Char('\n') + QStringLiteral("このまま登録しますか？"),
                    QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // Outputs are written only here, after every check; the stored text goes through
    // FormulaInputText and then SplitFormula, and the stored type is the one that was checked.
    PoSikiString = SplitFormula(FormulaInputText(typed));
    PoSikiType = type;
    poSikiFmtstring = CmbFormat->currentText();
    poCmdOK = true;
    accept();
}

} // namespace orvalis
