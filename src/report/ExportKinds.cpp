/*
 * Looks export kinds up in the exporter registry by kind, code or file extension, and builds the
 * save dialog's filter list from it in the order of exporters(). It also maps the text encoding
 * setting and composes the save messages.
 */
#include "report/ExportKinds.h"

#include "report/Exporter.h"

#include <QFileInfo>

namespace orvalis
{

QString exportKindCode(ExportKind kind)
{
    const Exporter *e = exporterFor(kind);
    return e ? e->code() : QString();
}

ExportKind exportKindFromCode(const QString &code)
{
    // The first exporter whose code matches exactly, letter case included, wins; an unknown code
    // gives None.
    for (const auto &e : exporters())
        if (code == e->code())
            return e->kind();
    return ExportKind::None;
}

ExportKind exportKindForPath(const QString &path)
{
    // QFileInfo::suffix is the text after the last dot: "report.CSV" gives Csv, while "report" or
    // "a.tar.gz" matches only if an exporter has that extension.
    const QString suffix = QFileInfo(path).suffix();
    for (const auto &e : exporters())
        if (suffix.compare(e->extension(), Qt::CaseInsensitive) == 0)
            return e->kind();
    return ExportKind::None;
}

QList<ExportFilter> exportFilters()
{
    QList<ExportFilter> filters;
    for (const auto &e : exporters())
        filters.append({e->kind(), e->description(), QStringLiteral("*.") + e->extension()});
    return filters;
}

QString exportFilterList()
{
    QStringList parts;
    for (const ExportFilter &f : exportFilters())
        parts << f.description << f.pattern;
    return parts.join(QLatin1Char('|'));
}

bool exportKindAvailable(ExportKind kind)
{
    return exporterFor(kind) != nullptr;
}

QList<ExportFilter> availableExportFilters()
{
    QList<ExportFilter> filters;
    // A kind is offered only when exporterFor finds a writer for it.
    for (const ExportFilter &f : exportFilters())
        if (exportKindAvailable(f.kind))
            filters.append(f);
    return filters;
}

TextEncoding textEncodingFromSetting(const QString &setting)
{
    // Only "UTF-8", in any letter case, selects UTF-8; empty text and every other value give
    // Cp932.
    return setting.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0 ? TextEncoding::Utf8
                                                                             : TextEncoding::Cp932;
}

QString textEncodingSetting(TextEncoding encoding)
{
    return encoding == TextEncoding::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("Shift-JIS");
}

QString exportSavedMessage(const QString &path, qint64 replaced)
{
    QString text = path + QStringLiteral("へ保存しました。");
    // The second line about replaced characters is added only when the count is positive.
    if (replaced > 0)
        text +=
            QLatin1Char('\n') +
            QStringLiteral("出力の文字コードで表せない文字 %1 文字を「?」に置き換えました。").arg(replaced);
    return text;
}

QString exportFailedMessage(const QString &error)
{
    return QStringLiteral("以下の原因でファイルへ保存することができませんでした。") + QStringLiteral("\n\n") +
           error;
}

} // namespace orvalis
