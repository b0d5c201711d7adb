#pragma once

#include <QList>
#include <QString>

namespace orvalis
{

// One entry of a drop-down list: the code it carries and its label.
struct CodeItem {
    int code = 0;
    QString label;
    bool operator==(const CodeItem &) const = default;
};

// Reads a list written "#code;label|#code;label|..." (entries without "#"
// take their position, counted from 0, as code).
QList<CodeItem> ParseCodeList(const QString &list);

// The operator list of the condition panel: "含む" first for "STRING"
// conditions only, then "範囲" and the six comparisons with their long labels.
// With `selKind`: the same list, and when the condition's stored code is not
// in it (an operator of another type, or an unknown code), one more item
// carrying that code, labelled as the panel labels it or with the code
// itself, so the panel never shows an operator the statement does not use.
QList<CodeItem> CondOperatorItems(const QString &fldType);
QList<CodeItem> CondOperatorItems(const QString &fldType, int selKind);

// The total method list of the totals panel and the label of a code.
QString TotalMethodList();
QString TotalMethodLabel(int toTalFlg);

// Whether a column of this type can have a total method.
bool IsTotalableType(const QString &fldType);

} // namespace orvalis
