#pragma once

#include <QString>

namespace orvalis
{

// The codes a definition stores as texts and numbers, named where the code
// decides on them. The stored forms stay as they are in the files
// ("FLDTYPE", "TOTALFLG"); these read them.

// A column's or condition's field type ("FLDTYPE"). "NUMBER" and "YESNO"
// are the types of formula columns, "BIN" that of binary fields.
enum class FieldType { Other, String, Number, Integer, Double, Currency, Date, YesNo, Bin };

// The type of a stored text, matched exactly ("NUMBER", not "number").
FieldType fieldTypeOf(const QString &fldType);
// The stored text of a type ("STRING", ...); empty for Other.
QString fieldTypeText(FieldType type);

// "NUMBER", "INTEGER", "DOUBLE" and "CURRENCY": numbers in the grid, summed
// in totals, compared as numbers and written without quotes in SQL.
bool isNumericType(FieldType type);
bool isNumericType(const QString &fldType);

// "STRING" and "DATE": values kept and compared as texts (conditions on the
// rows, formula tests, the calendar and date keywords of conditions).
bool isTextType(FieldType type);
bool isTextType(const QString &fldType);

// A column's total method (`ToTalFlg`); 3 is not used.
enum TotalMethod : qint16 {
    TotalNone = 0,
    TotalSum = 1,
    TotalPercent = 2,
    TotalAverage = 4,
    TotalMax = 5,
    TotalMin = 6,
    TotalStdDev = 7,
};

} // namespace orvalis
