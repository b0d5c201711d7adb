/*
 * Turns the command line's condition options into values on a loaded definition's condition panel.
 * ParseCondArg only splits NAME=VALUE into a CondArg; ApplyCondArgs then resets the panel,
 * resolves each name to a panel position, sets the operator or the normalised values in argument
 * order, and last asks UnusableCondValue whether the statement can use the result.
 */
#include "CliCondArgs.h"
#include "query/SelKind.h"

#include "definition/ClsDatAnz.h"
#include "query/ReportSql.h"

namespace orvalis::cli
{
namespace
{

// A panel condition by its display name or its 1-based position; 0 when none.
int conditionPosition(const ClsDatAnz &def, const QString &name)
{
    bool isNumber = false;
    // A name that parses as a whole number is always read as a position, never as a caption: with
    // three conditions "2" gives 2 and "5" gives 0.
    const int position = name.toInt(&isNumber);
    if (isNumber)
        return position >= 1 && position <= def.SelCount() ? position : 0;
    for (int i = 1; i <= def.SelCount(); ++i) {
        if (def.SelInfo(i)->DspName == name)
            return i;
    }
    return 0;
}

} // namespace

const char kCondArgsHelp[] =
    "conditions: --cond NAME=VALUE sets the first value; --cond NAME=A..B is a range (operator 0) "
    "from A to B, and A.. or ..B leave one end open; --cond-value NAME=VALUE sets the first value "
    "exactly as given, so a value that contains \"..\" is passed this way; --op NAME=CODE sets the "
    "operator (0 range, 1 >, 2 >=, 3 =, 4 <=, 5 <, 6 <>, 7 contains). NAME is the condition's "
    "caption or its position.";

bool ParseCondArg(const QString &option, const QString &text, CondArg &arg, QString *error)
{
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    // -1 (no '=') and 0 (empty name, as in "=5") are both refused; only the first '=' splits, so
    // "Price=a=b" gives the value "a=b".
    if (eq <= 0) {
        *error = option + QStringLiteral(" expects NAME=VALUE, not ") + text;
        return false;
    }
    arg = {option == QLatin1String("--op"), option == QLatin1String("--cond-value"), text.left(eq),
           text.mid(eq + 1)};
    return true;
}

bool ApplyCondArgs(ClsDatAnz &def, const QList<CondArg> &args, QString *error)
{
    // The reset keeps values from the definition file out of the result; later arguments for the
    // same condition override earlier ones.
    ResetCondValues(def);
    for (const CondArg &a : args) {
        const int position = conditionPosition(def, a.name);
        if (position == 0) {
            *error = QStringLiteral("no panel condition ") + a.name;
            return false;
        }
        const std::shared_ptr<ClsDatAnzSel> sel = def.SelInfo(position);
        if (a.op) {
            bool ok = false;
            const int code = a.value.toInt(&ok);
            if (!ok || code < 0 || code > 7) {
                *error = QStringLiteral("operator code ") + a.value + QStringLiteral(" is not 0 to 7");
                return false;
            }
            // Only the operator changes here, so the values stay; a later range argument for the
            // same condition sets the operator back to 0.
            sel->SelKind = qint16(code);
            continue;
        }
        const std::shared_ptr<ClsDatAnzCol> col = def.ColInfo(sel->TblName + QLatin1Char('.') + sel->SrcName);
        // The column's type is used when the column is found by TBL.FIELD, else the condition's
        // own type.
        const QString type = col ? col->FldType : sel->FldType;
        // "--cond P=10..20" gives range 2, so the first value is taken from "10" and the second
        // from "20"; "10.." leaves the second end empty. --cond-value gives -1, so the whole text
        // is the first value.
        const qsizetype range = a.literal ? -1 : a.value.indexOf(QStringLiteral(".."));
        if (range >= 0) {
            // A range sets both ends and the operator, so that neither end is
            // left out of the statement.
            sel->SelKind = SelRange;
            sel->CurValue1 = NormalizeCondValue(type, sel->FormatString, a.value.left(range));
            sel->CurValue2 = NormalizeCondValue(type, sel->FormatString, a.value.mid(range + 2));
        } else {
            sel->CurValue1 = NormalizeCondValue(type, sel->FormatString, a.value);
        }
    }
    if (const CondValueProblem problem = UnusableCondValue(def); problem) {
        *error = problem.message;
        return false;
    }
    return true;
}

} // namespace orvalis::cli
