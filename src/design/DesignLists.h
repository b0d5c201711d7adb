#pragma once

#include <QString>
#include <QStringList>

namespace orvalis
{

// Lists that the column and condition settings offer.

// The display formats of the "編集書式" and "編集方法" lists, with their
// dash lines and group captions, in order.
QStringList DisplayFormatList();

// The date keywords offered for initial values, the first entry empty.
QStringList DateKeywordList();

// Result types of a formula column by the editor's type index 0 to 3
// ("STRING", "NUMBER", "DATE", "YESNO") and back (any other text gives 0).
QString FormulaTypeOfIndex(int index);
int FormulaTypeIndex(const QString &type);
// The labels of the type list: "文字", "数値", "日付", "ﾁｪｯｸ".
QStringList FormulaTypeLabels();
// The formats the editor offers for a type index.
QStringList FormulaFormats(int index);

} // namespace orvalis
