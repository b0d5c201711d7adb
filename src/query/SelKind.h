#pragma once

#include <QList>
#include <QString>

namespace orvalis
{

// Search-condition operator codes (SelKind).
enum SelKindCode {
    SelRange = 0,
    SelGreater = 1,
    SelGreaterEqual = 2,
    SelEqual = 3,
    SelLessEqual = 4,
    SelLess = 5,
    SelNotEqual = 6,
    SelContains = 7,
};

// Label of the condition settings list ("範囲", "＞", ...); empty for an unknown code.
QString SelKindLabel(int code);
// Label of the condition panel ("範囲", "大きい(＞)", ...); empty for an unknown code.
QString SelKindPanelLabel(int code);

// The drop-down text of the condition settings: "#7;含む|#0;範囲|...".
QString SelKindComboList();

struct SelKindItem {
    int code;
    QString label;
};
// The panel's operator list for a field type: "含む" first for "STRING"
// only, then the range and the six comparisons, with the panel labels.
QList<SelKindItem> PanelSelKinds(const QString &fldType);

} // namespace orvalis
