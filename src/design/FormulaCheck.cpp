/*
 * Checks a formula typed in the column editor before it is stored. SplitFormula turns the input
 * into stored form and gathers characters it cannot keep, conditional lines are checked for shape,
 * {names} are matched against the column list, and number or yes/no formulas are trial-evaluated
 * on a row of empty values. Findings gather in FormulaProblems, whose text() joins them into one
 * message. Helpers also find and rename {name} references and test names for reserved characters.
 */
#include "design/FormulaCheck.h"
#include "definition/FieldVocabulary.h"

namespace orvalis
{
namespace
{

// The parts of a conditional line "@IF(...)" / "@CASE(...)" as the
// evaluator cuts them: after the prefix, up to the last character.
QStringList conditionalParts(const QString &line, qsizetype prefix)
{
    // Every comma splits, so "@IF(a,b,c)" gives three parts and "@IF(a,b)" gives two.
    return line.mid(prefix, line.size() - prefix - 1).split(QLatin1Char(','));
}

void checkConditional(const QString &line, qsizetype prefix, int wanted, FormulaProblems &p)
{
    const QStringList parts = conditionalParts(line, prefix);
    // The shape is bad when the closing ')' is missing or the part count differs from wanted: 3
    // for @IF, 2 for @CASE.
    if (!line.endsWith(QLatin1Char(')')) || parts.size() != wanted) {
        p.badLines << line;
        return;
    }
    // Each part of a well-shaped line goes through SplitFormula only to gather the characters it
    // cannot keep.
    for (const QString &part : parts)
        SplitFormula(part, &p.unknownText);
}

} // namespace

QString FormulaInputText(const QString &typed)
{
    QString text = typed.trimmed();
    // CRLF is unified to LF before lone CRs are, so it is not doubled; "a\rb\nc" ends as
    // "a\r\nb\r\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

QString FormulaProblems::text() const
{
    QStringList lines;
    if (!unknownText.isEmpty())
        lines << QStringLiteral("式で使えない文字（登録すると消えます）: ") +
                     unknownText.join(QStringLiteral("　"));
    if (!unknownNames.isEmpty()) {
        QStringList names;
        for (const QString &n : unknownNames)
            names << QLatin1Char('{') + n + QLatin1Char('}');
        lines << QStringLiteral("表項目にない名前: ") + names.join(QStringLiteral("　"));
    }
    for (const QString &line : badLines) {
        QString shown = line;
        // Line breaks are removed so that each bad line shows on one line of the message.
        shown.remove(QStringLiteral("\r\n"));
        lines << QStringLiteral("条件式の形が正しくありません: ") + shown;
    }
    if (evalFailed)
        lines << QStringLiteral("空の行で計算すると結果が出ません。");
    return lines.join(QLatin1Char('\n'));
}

// True only for text made of numeric-column references, digits, '.', the four operators,
// parentheses and spaces, with at least one operator and one operand: "{Price}*2" passes when
// Price is numeric, while "{Price}" alone does not.
bool FormulaIsNumericArithmetic(const QString &typed, const QList<FormulaColumn> &columns)
{
    const QString text = typed.trimmed();
    bool anOperator = false;
    bool anOperand = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('{')) {
            const qsizetype end = text.indexOf(QLatin1Char('}'), i + 1);
            // An unclosed brace makes the text not arithmetic.
            if (end < 0)
                return false;
            const QString name = text.mid(i + 1, end - i - 1);
            bool numeric = false;
            // With duplicate display names, the last matching column decides.
            for (const FormulaColumn &col : columns)
                if (col.dspName == name)
                    numeric = isNumericType(col.fldType);
            if (!numeric)
                return false;
            anOperand = true;
            i = end;
        } else if (c.isDigit() || c == QLatin1Char('.')) {
            anOperand = true;
        } else if (c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('*') ||
                   c == QLatin1Char('/')) {
            anOperator = true;
        } else if (c != QLatin1Char('(') && c != QLatin1Char(')') && !c.isSpace()) {
            return false;
        }
    }
    return anOperator && anOperand;
}

FormulaProblems CheckFormula(const QString &typed, const QString &resultType,
                             const QList<FormulaColumn> &columns)
{
    FormulaProblems p;
    const QString text = FormulaInputText(typed);
    const QString stored = SplitFormula(text, &p.unknownText);

    // '~' separates tokens; outside a conditional formula, any token starting with '@' is a
    // misplaced conditional.
    const QStringList tokens = stored.split(QLatin1Char('~'));
    if (stored.startsWith(QStringLiteral("@IF("))) {
        checkConditional(stored, 4, 3, p);
    } else if (stored.startsWith(QStringLiteral("@CASE("))) {
        // Every token of a case formula is read as a line of its own.
        for (QString line : tokens) {
            // The line break is removed so that each case line can start with "@CASE(".
            line.remove(QStringLiteral("\r\n"));
            if (line.startsWith(QStringLiteral("@CASE(")))
                checkConditional(line, 6, 2, p);
            else
                p.badLines << line;
        }
    } else {
        for (const QString &token : tokens)
            if (token.startsWith(QLatin1Char('@')))
                p.badLines << token;
    }

    // Names come from the typed text, and each unknown name is listed once.
    for (const QString &name : FormulaNames(text)) {
        bool known = false;
        for (const FormulaColumn &c : columns)
            known = known || c.dspName == name;
        if (!known && !p.unknownNames.contains(name))
            p.unknownNames << name;
    }

    // Only number and yes/no formulas are trial-evaluated, and an empty result counts as a
    // failure.
    if (!stored.isEmpty() &&
        (fieldTypeOf(resultType) == FieldType::Number || fieldTypeOf(resultType) == FieldType::YesNo)) {
        // Empty values of each column's kind: 0 for numbers, empty text
        // otherwise (a null would drop the reference and leave a lone operator).
        QVariantList emptyRow;
        for (const FormulaColumn &c : columns) {
            const QString &t = c.fldType;
            const bool numeric = isNumericType(t) || fieldTypeOf(t) == FieldType::YesNo;
            emptyRow << (numeric ? QVariant(0) : QVariant(QStringLiteral("")));
        }
        p.evalFailed = EvalFormula(resultType, stored, columns, emptyRow, QString()).isEmpty();
    }
    return p;
}

QStringList FormulaNames(const QString &formula)
{
    QStringList names;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = formula.indexOf(QLatin1Char('{'), from);
        // An unclosed '{' ends the search, so "{a}{b" gives only "a".
        const qsizetype close = open < 0 ? -1 : formula.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0)
            break;
        names << formula.mid(open + 1, close - open - 1);
        from = close + 1;
    }
    return names;
}

QString RenameInFormula(const QString &formula, const QString &from, const QString &to)
{
    QString result;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype open = formula.indexOf(QLatin1Char('{'), pos);
        const qsizetype close = open < 0 ? -1 : formula.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0)
            break;
        // Copies the text up to and including the '{'; only a whole name equal to from is
        // replaced, so renaming A to B turns "{A}+{AB}" into "{B}+{AB}".
        result += QStringView(formula).mid(pos, open + 1 - pos);
        const QString name = formula.mid(open + 1, close - open - 1);
        result += name == from ? to : name;
        result += QLatin1Char('}');
        pos = close + 1;
    }
    result += QStringView(formula).mid(pos);
    return result;
}

bool HasReservedNameChars(const QString &name)
{
    // Braces delimit names and '~' separates tokens in a formula, so a name holding any of them
    // would be misread.
    return name.contains(QLatin1Char('{')) || name.contains(QLatin1Char('}')) ||
           name.contains(QLatin1Char('~'));
}

} // namespace orvalis
