/*
 * Maps the stored field type texts to FieldType values and back through one table, and groups the
 * types into numeric and text kinds, each text overload first mapping its text through
 * fieldTypeOf.
 */
#include "FieldVocabulary.h"

namespace orvalis
{

namespace
{
// The one list of stored type names.
const struct {
    const char *text;
    FieldType type;
} kTypes[] = {
    {"STRING", FieldType::String}, {"NUMBER", FieldType::Number},     {"INTEGER", FieldType::Integer},
    {"DOUBLE", FieldType::Double}, {"CURRENCY", FieldType::Currency}, {"DATE", FieldType::Date},
    {"YESNO", FieldType::YesNo},   {"BIN", FieldType::Bin},
};
} // namespace

FieldType fieldTypeOf(const QString &fldType)
{
    // The comparison is exact and case-sensitive; any text not in the table, the empty one
    // included, gives Other.
    for (const auto &t : kTypes)
        if (fldType == QLatin1String(t.text))
            return t.type;
    return FieldType::Other;
}

QString fieldTypeText(FieldType type)
{
    for (const auto &t : kTypes)
        if (t.type == type)
            return QString::fromLatin1(t.text);
    return {};
}

bool isNumericType(FieldType type)
{
    return type == FieldType::Number || type == FieldType::Integer || type == FieldType::Double ||
           type == FieldType::Currency;
}

bool isNumericType(const QString &fldType)
{
    return isNumericType(fieldTypeOf(fldType));
}

bool isTextType(FieldType type)
{
    return type == FieldType::String || type == FieldType::Date;
}

bool isTextType(const QString &fldType)
{
    return isTextType(fieldTypeOf(fldType));
}

} // namespace orvalis
