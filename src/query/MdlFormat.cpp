#include "query/MdlFormat.h"

#include "query/MdlDate.h"
#include "query/MdlText.h"

#include <QDateTime>

#include <cmath>

namespace orvalis
{

QString ValueText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy/MM/dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("yyyy/MM/dd"));
        return dt.toString(QStringLiteral("yyyy/MM/dd H:mm:ss"));
    }
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("H:mm:ss"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (d == 0)
            return QStringLiteral("0");
        QString text = QString::number(d, 'g', 15);
        text.replace(QLatin1Char('e'), QLatin1Char('E'));
        return text;
    }
    default:
        return value.toString();
    }
}

QString FormatValue(QVariant &value, const QString &format)
{
    if (format.isEmpty())
        return ValueText(value);

    const QString upper = format.toUpper();
    if (upper == QStringLiteral("YYYY/MM/DD") || upper == QStringLiteral("YY/MM/DD")) {
        if (value.typeId() == QMetaType::QString) {
            if (const std::optional<QString> day = ExpandDateKeyword(value.toString()))
                value = *day;
        }
        const QString day = NormDate(ValueText(value), true, 10);
        if (upper.size() == 10 || day.isEmpty())
            return day;
        return day.right(8);
    }

    if (format.startsWith(QLatin1Char('@'))) {
        if (value.isNull())
            return QStringLiteral(" ");
        return AnsiMid(ValueText(value), 1, int(format.trimmed().size()));
    }

    const QString s = FormatPattern(value, format);
    const std::optional<QDateTime> asDate = ParseDateText(s);
    if (!asDate) {
        if (s == QStringLiteral("."))
            return QString();
        if (s == QStringLiteral("0."))
            return QStringLiteral("0");
        if (s.endsWith(QLatin1Char('.')) && format.contains(QLatin1Char('.')))
            return s.left(s.size() - 1);
        return s;
    }
    if (!upper.contains(QStringLiteral("DD")))
        return s;
    // Empty and zero dates show as nothing rather than as 1899/12/30.
    return asDate->date() > QDate(1900, 12, 31) ? s : QString();
}

QString FormatValue(const QVariant &value, const QString &format)
{
    QVariant copy = value;
    return FormatValue(copy, format);
}

} // namespace orvalis
