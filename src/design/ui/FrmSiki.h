#pragma once

#include "design/ui/UCols.h"
#include "formula/MdlCalc.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace orvalis
{

class ClsDatAnz;

// The formula editor: type, format and the formula of one formula column,
// with a button pad and the report's columns to insert "{name}".
class FrmSiki : public QDialog
{
    Q_OBJECT
public:
    explicit FrmSiki(QWidget *parent = nullptr);

    QString piSikiName;
    int piEditMode = 0; // 0 add, 1 edit
    // The columns the list offers (the column settings' current names); the
    // formula is checked against their display names and types.
    QList<UCols::Entry> piColumns;
    QList<FormulaColumn> piFormulaColumns;
    QString PoSikiType;
    QString poSikiFmtstring;
    QString PoSikiString; // in: editable form; out: stored form
    bool poCmdOK = false;

    // Fills the window from the inputs (call before showing).
    void Prepare();
    // Inserts text at the caret of the formula box.
    void InsertText(const QString &text);
    // OK: refuses an empty formula; shows what the check finds and stays
    // open unless the user keeps the formula.
    void CmdOKClick();

    QLabel *LblName = nullptr;
    QComboBox *CmbType = nullptr;
    QComboBox *CmbFormat = nullptr;
    QPlainTextEdit *TxtSiki = nullptr;
    UCols *Cols = nullptr;
    QList<QPushButton *> padButtons;

private:
    void fillFormats(int typeIndex);
    void updateTip();
};

} // namespace orvalis
