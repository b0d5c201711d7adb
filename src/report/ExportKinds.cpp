#include "report/ExportKinds.h"

#include <QFileInfo>

namespace orvalis
{

namespace
{
struct KindInfo {
    ExportKind kind;
    const char *code;
    const char *extension;
};
constexpr KindInfo kKinds[] = {
    {ExportKind::Xlsx, "XLSX", "xlsx"}, {ExportKind::Txt, "TXT", "txt"}, {ExportKind::Csv, "CSV", "csv"},
    {ExportKind::Orvd, "ORVD", "orvd"}, {ExportKind::Pdf, "PDF", "pdf"},
};
} // namespace

QString exportKindCode(ExportKind kind)
{
    for (const KindInfo &k : kKinds)
        if (k.kind == kind)
            return QLatin1String(k.code);
    return {};
}

ExportKind exportKindFromCode(const QString &code)
{
    for (const KindInfo &k : kKinds)
        if (code == QLatin1String(k.code))
            return k.kind;
    return ExportKind::None;
}

ExportKind exportKindForPath(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix();
    for (const KindInfo &k : kKinds)
        if (suffix.compare(QLatin1String(k.extension), Qt::CaseInsensitive) == 0)
            return k.kind;
    return ExportKind::None;
}

QString exportFilterList()
{
    return QStringLiteral(
        "エクセルファイル(*.xlsx)|*.xlsx|テキスト(タブ区切り)|*.txt|ＣＳＶ(カンマ区切り)|*.csv|"
        "レポートデータファイル(*.orvd)|*.orvd|ＰＤＦファイル(*.pdf)|*.pdf");
}

QList<ExportFilter> exportFilters()
{
    const QStringList parts = exportFilterList().split(QLatin1Char('|'));
    QList<ExportFilter> filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        ExportFilter f;
        f.description = parts.at(i);
        f.pattern = parts.at(i + 1);
        f.kind = exportKindForPath(f.pattern);
        filters.append(f);
    }
    return filters;
}

bool exportKindAvailable(ExportKind kind)
{
    return kind != ExportKind::None;
}

QList<ExportFilter> availableExportFilters()
{
    QList<ExportFilter> filters;
    for (const ExportFilter &f : exportFilters())
        if (exportKindAvailable(f.kind))
            filters.append(f);
    return filters;
}

TextEncoding textEncodingFromSetting(const QString &setting)
{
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
