/*
 * Turns a value into display text. ValueText writes the unformatted form by the value's type. Both
 * FormatValue overloads pass the value to the compiled format that CompiledFormat::cached returns
 * for the format text.
 */
#include "query/MdlFormat.h"

#include "query/CompiledFormat.h"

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
        // A date and time at exactly midnight prints as the date alone, so 2024/05/01 00:00 shows
        // "2024/05/01".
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
        // Negative zero also compares equal to 0, so it prints "0" without a sign.
        if (d == 0)
            return QStringLiteral("0");
        // Whole numbers of up to 15 digits print as themselves (what 'g'
        // with 15 digits gives them), without the general conversion.
        if (std::fabs(d) < 1e15 && d == std::trunc(d))
            return QString::number(qint64(d));
        // Fractions and large numbers take 15 significant digits with an upper-case exponent: 1e20
        // gives "1e+20", then "1E+20".
        QString text = QString::number(d, 'g', 15);
        text.replace(QLatin1Char('e'), QLatin1Char('E'));
        return text;
    }
    default:
        return value.toString();
    }
}

// This overload hands over a modifiable value, which the header describes as receiving an expanded
// date keyword.
QString FormatValue(QVariant &value, const QString &format)
{
    return CompiledFormat::cached(format).format(value);
}

QString FormatValue(const QVariant &value, const QString &format)
{
    return CompiledFormat::cached(format).format(value);
}

} // namespace orvalis
