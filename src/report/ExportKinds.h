#pragma once

#include <QList>
#include <QString>

namespace orvalis
{

// What the save dialog ("出力...") and `orvalis-cli run --out` can write.
enum class ExportKind { None, Xlsx, Txt, Csv, Orvd, Pdf };

// The kind codes "XLSX", "TXT", "CSV", "ORVD", "PDF"; empty for None.
QString exportKindCode(ExportKind kind);
ExportKind exportKindFromCode(const QString &code);
// By the file's extension, letter case ignored: .xlsx .txt .csv .orvd .pdf.
ExportKind exportKindForPath(const QString &path);

// One entry of the save dialog's filter list.
struct ExportFilter {
    ExportKind kind = ExportKind::None;
    QString description; // "テキスト(タブ区切り)"
    QString pattern;     // "*.txt"
};

// The filter list "desc|pattern|desc|pattern..." in the dialog's order.
QString exportFilterList();
// The entries of exportFilterList(), in order (position 1 = first).
QList<ExportFilter> exportFilters();
// The entries whose writer is part of the program, so that the dialog
// never offers a kind it cannot write.
QList<ExportFilter> availableExportFilters();
bool exportKindAvailable(ExportKind kind);

// The code page of text and CSV files (setting "テキスト出力の文字コード").
enum class TextEncoding { Cp932, Utf8 };
// "UTF-8" gives Utf8; anything else (default "Shift-JIS") Cp932.
TextEncoding textEncodingFromSetting(const QString &setting);
QString textEncodingSetting(TextEncoding encoding);

// The success message of a save: the file name & "へ保存しました。", and,
// when characters had to be replaced, how many.
QString exportSavedMessage(const QString &path, qint64 replaced = 0);
// "以下の原因でファイルへ保存することができませんでした。", two line breaks,
// the error's description.
QString exportFailedMessage(const QString &error);

} // namespace orvalis
