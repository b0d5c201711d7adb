/*
 * Maps the operator codes 0–7 to their settings-list and panel labels, and builds the drop-down
 * text and the panel's operator list in one fixed order, with "含む" first.
 */
#include "query/SelKind.h"
#include "definition/FieldVocabulary.h"

namespace orvalis
{
namespace
{
struct Labels {
    const char16_t *list;
    const char16_t *panel;
};
// Row n holds the labels of code n. Both label functions index this table directly after checking
// 0..7, so its order and its eight rows must match SelKindCode.
const Labels kLabels[] = {
    {u"範囲", u"範囲"},   {u"＞", u"大きい(＞)"}, {u"≧", u"以上  (≧)"}, {u"＝", u"同じ  (＝)"},
    {u"≦", u"以下  (≦)"}, {u"＜", u"小さい(＜)"}, {u"≠", u"以外  (≠)"}, {u"含む", u"含む"},
};
const int kListOrder[] = {7, 0, 1, 2, 3, 4, 5, 6};
} // namespace

QString SelKindLabel(int code)
{
    return code >= 0 && code <= 7 ? QString::fromUtf16(kLabels[code].list) : QString();
}

QString SelKindPanelLabel(int code)
{
    return code >= 0 && code <= 7 ? QString::fromUtf16(kLabels[code].panel) : QString();
}

QString SelKindComboList()
{
    QStringList items;
    // Each item is "#code;label", for example "#7;含む", and the items are joined with '|'.
    for (const int code : kListOrder)
        items.append(QLatin1Char('#') + QString::number(code) + QLatin1Char(';') + SelKindLabel(code));
    return items.join(QLatin1Char('|'));
}

QList<SelKindItem> PanelSelKinds(const QString &fldType)
{
    QList<SelKindItem> items;
    for (const int code : kListOrder) {
        // "含む" is offered only for string fields; other types get the range and the six
        // comparisons.
        if (code == SelContains && fieldTypeOf(fldType) != FieldType::String)
            continue;
        items.append({code, SelKindPanelLabel(code)});
    }
    return items;
}

} // namespace orvalis
