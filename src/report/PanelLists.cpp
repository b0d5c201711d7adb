/*
 * Builds and reads the drop-down list strings of the report panels, written "#code;label" entries
 * joined by "|". ParseCodeList turns such a string into CodeItems, and TotalMethodList writes the
 * total method list in that form, which TotalMethodLabel parses again to find a label. The
 * condition operator lists are copied from PanelSelKinds, with one extra item when a stored
 * operator is not among them.
 */
#include "PanelLists.h"
#include "definition/FieldVocabulary.h"

#include "query/SelKind.h"

namespace orvalis
{

QList<CodeItem> ParseCodeList(const QString &list)
{
    QList<CodeItem> items;
    const QStringList entries = list.split(QLatin1Char('|'));
    for (qsizetype k = 0; k < entries.size(); ++k) {
        const QString &entry = entries.at(k);
        // Each entry starts with its position as code and its whole text as label; only "#",
        // digits and a ";" after them replace both. For example "#3;比率" gives code 3 and label
        // "比率", while "#x;y" or "#;y" keep the position and the whole text. An empty list still
        // splits into one empty entry, so it gives one item with code 0 and an empty label.
        CodeItem item{int(k), entry};
        if (entry.startsWith(QLatin1Char('#'))) {
            const qsizetype semi = entry.indexOf(QLatin1Char(';'));
            if (semi > 0) {
                bool ok = false;
                const int code = entry.mid(1, semi - 1).toInt(&ok);
                if (ok) {
                    item.code = code;
                    item.label = entry.mid(semi + 1);
                }
            }
        }
        items.append(item);
    }
    return items;
}

QList<CodeItem> CondOperatorItems(const QString &fldType)
{
    QList<CodeItem> items;
    for (const SelKindItem &kind : PanelSelKinds(fldType))
        items.append({kind.code, kind.label});
    return items;
}

QList<CodeItem> CondOperatorItems(const QString &fldType, int selKind)
{
    QList<CodeItem> items = CondOperatorItems(fldType);
    // When the stored code is already offered, the list is returned as it is, with no extra item.
    for (const CodeItem &item : items)
        if (item.code == selKind)
            return items;
    const QString label = SelKindPanelLabel(selKind);
    items.append({selKind, label.isEmpty() ? QString::number(selKind) : label});
    return items;
}

QString TotalMethodList()
{
    static const struct {
        TotalMethod code;
        const char16_t *label;
    } kMethods[] = {{TotalNone, u" "},         {TotalSum, u"合計"}, {TotalPercent, u"比率"},
                    {TotalAverage, u"平均"},   {TotalMax, u"最大"}, {TotalMin, u"最小"},
                    {TotalStdDev, u"標準偏差"}};
    QStringList items;
    for (const auto &m : kMethods)
        items << QLatin1Char('#') + QString::number(m.code) + QLatin1Char(';') + QString::fromUtf16(m.label);
    return items.join(QLatin1Char('|'));
}

QString TotalMethodLabel(int toTalFlg)
{
    // The list is built and parsed again on every call. An unknown code gives a single space, the
    // same label that TotalNone has.
    for (const CodeItem &item : ParseCodeList(TotalMethodList())) {
        if (item.code == toTalFlg)
            return item.label;
    }
    return QStringLiteral(" ");
}

bool IsTotalableType(const QString &fldType)
{
    return isNumericType(fldType);
}

} // namespace orvalis
