#include "CliCondArgs.h"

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

bool ParseCondArg(bool op, const QString &text, CondArg &arg, QString *error)
{
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq <= 0) {
        *error = (op ? QStringLiteral("--op") : QStringLiteral("--cond")) +
                 QStringLiteral(" expects NAME=VALUE, not ") + text;
        return false;
    }
    arg = {op, text.left(eq), text.mid(eq + 1)};
    return true;
}

bool ApplyCondArgs(ClsDatAnz &def, const QList<CondArg> &args, QString *error)
{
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
            sel->SelKind = qint16(code);
            continue;
        }
        const std::shared_ptr<ClsDatAnzCol> col = def.ColInfo(sel->TblName + QLatin1Char('.') + sel->SrcName);
        const QString type = col ? col->FldType : sel->FldType;
        const qsizetype range = a.value.indexOf(QStringLiteral(".."));
        if (range >= 0) {
            sel->CurValue1 = NormalizeCondValue(type, sel->FormatString, a.value.left(range));
            sel->CurValue2 = NormalizeCondValue(type, sel->FormatString, a.value.mid(range + 2));
        } else {
            sel->CurValue1 = NormalizeCondValue(type, sel->FormatString, a.value);
        }
    }
    return true;
}

} // namespace orvalis::cli
