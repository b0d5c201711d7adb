/*
 * Builds the fixed string lists that the column and condition settings offer: display formats
 * grouped under dash lines and captions, date keywords, and the formula editor's four result types
 * with their labels and formats. The type index maps to FieldType through one array, so the index,
 * the label list and the format switch must keep the same order.
 */
#include "design/DesignLists.h"
#include "definition/FieldVocabulary.h"

#include <iterator>

namespace orvalis
{
namespace
{
QStringList fromUtf8(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list << QString::fromUtf8(item);
    return list;
}

QStringList numberFormats()
{
    return fromUtf8({"####", "#,###", "\\#,###", "\\#,###-", "#,##0", "\\#,##0", "\\#,##0-"});
}

QStringList dateFormats()
{
    return fromUtf8({"yymmdd", "yymmdd(aaa)", "yy/mm/dd", "yy/mm/dd(aaa)", "yyyy/mm/dd", "yyyy/mm/dd(aaa)",
                     "yyyy年mm月dd日", "yyyy年mm月dd日(aaa)", "gggee年mm月dd日", "gggee年mm月dd日(aaa)"});
}
} // namespace

QStringList DisplayFormatList()
{
    const QString dashes = QStringLiteral("--------");
    return QStringList{dashes, QStringLiteral("(数値)")} + numberFormats() +
           QStringList{dashes, QStringLiteral("(日付)")} + dateFormats() +
           QStringList{dashes, QStringLiteral("(文字)"), QStringLiteral("<"), QStringLiteral(">"),
                       QStringLiteral("!")};
}

QStringList DateKeywordList()
{
    // The leading bar makes the first entry empty, followed by the keywords in order.
    return QStringLiteral(
               "|@本日|@昨日|@明日|@当月初|@当月末|@前月初|@前月末|@次月初|@次月末|@当年初|@当年末|"
               "@前年初|@前年末|@次年初|@次年末")
        .split(QLatin1Char('|'));
}

namespace
{
// The editor's type list, in the order of FormulaTypeLabels.
const FieldType kFormulaTypes[] = {FieldType::String, FieldType::Number, FieldType::Date, FieldType::YesNo};
} // namespace

QString FormulaTypeOfIndex(int index)
{
    // An index outside 0 to 3, for example -1 or 4, falls back to the string type.
    const bool listed = index >= 0 && index < int(std::size(kFormulaTypes));
    return fieldTypeText(listed ? kFormulaTypes[index] : FieldType::String);
}

int FormulaTypeIndex(const QString &type)
{
    const FieldType t = fieldTypeOf(type);
    for (int i = 0; i < int(std::size(kFormulaTypes)); ++i)
        if (kFormulaTypes[i] == t)
            return i;
    return 0;
}

QStringList FormulaTypeLabels()
{
    return fromUtf8({"文字", "数値", "日付", "ﾁｪｯｸ"});
}

QStringList FormulaFormats(int index)
{
    // Index 0 (string) offers only "@"; index 3 (yes/no) and any other index get an empty list.
    switch (index) {
    case 0:
        return {QStringLiteral("@")};
    case 1:
        return numberFormats();
    case 2:
        return dateFormats();
    default:
        return {};
    }
}

} // namespace orvalis
