#include "CliCondArgs.h"

#include "definition/ClsDatAnz.h"
#include "query/ReportSql.h"

namespace orvalis::cli
{
namespace
{

std::shared_ptr<ClsDatAnzSel> findCondition(const ClsDatAnz &def, const QString &name)
{
    for (int i = 1; i <= def.SelCount(); ++i)
        if (def.SelInfo(i)->DspName == name)
            return def.SelInfo(i);
    for (int i = 1; i <= def.SelCount(); ++i) {
        const auto sel = def.SelInfo(i);
        if (sel->SrcName.compare(name, Qt::CaseInsensitive) == 0 ||
            (sel->TblName + QLatin1Char('.') + sel->SrcName).compare(name, Qt::CaseInsensitive) == 0)
            return sel;
    }
    return nullptr;
}

bool splitArg(const QString &arg, QString &name, QString &value, QString *error)
{
    const qsizetype eq = arg.indexOf(QLatin1Char('='));
    if (eq <= 0) {
        *error = QStringLiteral("NAME=VALUE expected: ") + arg;
        return false;
    }
    name = arg.left(eq);
    value = arg.mid(eq + 1);
    return true;
}

} // namespace

bool ApplyCondArgs(ClsDatAnz &def, const QStringList &conds, const QStringList &ops, QString *error)
{
    ResetCondValues(def);
    QList<std::shared_ptr<ClsDatAnzSel>> withOp;
    for (const QString &arg : ops) {
        QString name, value;
        if (!splitArg(arg, name, value, error))
            return false;
        const auto sel = findCondition(def, name);
        if (!sel) {
            *error = QStringLiteral("no such condition: ") + name;
            return false;
        }
        bool ok = false;
        const int code = value.trimmed().toInt(&ok);
        if (!ok || code < 0 || code > 7) {
            *error = QStringLiteral("operator code must be 0 to 7: ") + arg;
            return false;
        }
        sel->SelKind = qint16(code);
        withOp << sel;
    }
    for (const QString &arg : conds) {
        QString name, value;
        if (!splitArg(arg, name, value, error))
            return false;
        const auto sel = findCondition(def, name);
        if (!sel) {
            *error = QStringLiteral("no such condition: ") + name;
            return false;
        }
        const qsizetype range = value.indexOf(QStringLiteral(".."));
        if (range >= 0) {
            sel->CurValue1 = NormalizeCondValue(sel->FldType, sel->FormatString, value.left(range));
            sel->CurValue2 = NormalizeCondValue(sel->FldType, sel->FormatString, value.mid(range + 2));
            if (!withOp.contains(sel))
                sel->SelKind = 0;
        } else {
            sel->CurValue1 = NormalizeCondValue(sel->FldType, sel->FormatString, value);
        }
    }
    return true;
}

} // namespace orvalis::cli
