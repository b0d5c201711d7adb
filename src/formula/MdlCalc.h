#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace orvalis
{

// Formula text as typed to its stored form: the tokens joined by "~".
// dropped, when given, receives each run of characters that the language
// does not know and that are therefore left out (blanks and line breaks are
// not counted).
QString SplitFormula(const QString &text, QStringList *dropped = nullptr);

// The editable form of a stored formula: "~" becomes a blank, or is removed
// when the formula holds "@CASE" lines (each line keeps its line break).
QString EditableFormula(const QString &stored);

// What EvalFormula needs to know about a column of the report definition.
struct FormulaColumn {
    QString dspName;
    QString fldType;
};

// The value of a stored formula for one row, as display text. resultType is
// "STRING", "NUMBER", "DATE", "YESNO" (or "JKN", the test mode of @IF and
// @CASE). row holds one value per column, in column order; a value may be
// null. format is empty, or the column's format for formulas with "_".
// Never fails: any error gives empty text.
QString EvalFormula(const QString &resultType, const QString &stored, const QList<FormulaColumn> &columns,
                    const QVariantList &row, const QString &format);

// A stored formula read once for a column: its tokens split, its column
// names looked up and its literals unquoted, so that each row only fills in
// values and calculates. eval gives exactly EvalFormula's text (which is a
// thin wrapper over it). "@IF" and "@CASE" choose their branch per row.
class CompiledFormula
{
public:
    CompiledFormula(const QString &resultType, const QString &stored, const QList<FormulaColumn> &columns);
    QString eval(const QVariantList &row, const QString &format) const;

    // A numeric result as the number its text reads back as (15 significant
    // digits). Empty: eval gives empty text (an error). Text: the formula
    // gives text, or its row has to be read through eval.
    enum class Result { Number, Empty, Text };
    Result evalNumber(const QVariantList &row, double &value) const;

    // eval the way it once worked for every row: the values written into
    // the expression's text and the text read. The compiled calculation
    // must give the same; kept for the row shapes it does not take.
    QString evalThroughText(const QVariantList &row, const QString &format) const;

    // Whether eval reads the row's value at column (every column for "@IF"
    // and "@CASE", whose branches are known per row only).
    bool readsColumn(qsizetype column) const;

private:
    CompiledFormula(const QString &resultType, const QString &stored, const QList<FormulaColumn> &columns,
                    bool branching);
    // The branch of @IF/@CASE this row takes, then its tokens; a formula
    // that cannot be worked out gives an empty text.
    QString evalChosen(const QVariantList &row, const QString &format, bool throughText) const;
    QString evalTokens(const QVariantList &row, const QString &format, bool throughText) const;
    // Number: calculated from the values; Error: the row's shape cannot be
    // calculated (the text route fails too); ByText: take the text route.
    // An error is a result here, not an exception: whole columns of rows
    // without a value meet it.
    Result calcBySlots(const QVariantList &row, double &value) const;
    struct Shape;
    struct Shapes;
    Shape compileShape(quint32 key) const;

    struct Token {
        enum Kind : uint8_t { Text, Number, Quoted, Value } kind;
        QString text;         // Text
        qsizetype column = 0; // the others: the row's value
    };
    QString m_resultType, m_stored;
    QList<FormulaColumn> m_columns; // branching formulas only
    std::vector<Token> m_tokens;
    bool m_branching = false;
    bool m_textResult = false;
    bool m_lines = false; // "_": each line formatted
    bool m_fails = false; // a token no row can mend
    // Arithmetic over number columns: calculated without text, per shape
    // of the row (each column value absent, positive or negative: the text
    // of a negative value can read differently).
    bool m_slots = false;
    std::shared_ptr<Shapes> m_shapes;
};

// Evaluates an arithmetic, comparison and logical expression. Returns false
// (value 0) for empty text, an unknown operator and a zero divisor. A run-time
// error (too few operands, square root of a negative number, overflow, a
// table past its limit, ...) also returns false and sets *runtimeError.
bool CalcExpression(const QString &expression, double &value, bool *runtimeError = nullptr);

// Replaces each comparison of two quoted texts ('a' = 'b') by -1 or 0.
void CompareQuoted(QString &expression);

// Grid caption from a display name: "__" is "_", a single "_" a line break.
QString CaptionFromDspName(const QString &dspName);

// Every occurrence of what replaced, left to right, comparing code units.
QString ReplaceAll(const QString &text, const QString &what, const QString &with);

} // namespace orvalis
