#include "FieldVocabulary.h"

namespace orvalis
{

FieldType fieldTypeOf(const QString &fldType)
{
    static const struct {
        const char *text;
        FieldType type;
    } kTypes[] = {
        {"STRING", FieldType::String}, {"NUMBER", FieldType::Number},     {"INTEGER", FieldType::Integer},
        {"DOUBLE", FieldType::Double}, {"CURRENCY", FieldType::Currency}, {"DATE", FieldType::Date},
        {"YESNO", FieldType::YesNo},
    };
    for (const auto &t : kTypes)
        if (fldType == QLatin1String(t.text))
            return t.type;
    return FieldType::Other;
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

} // namespace orvalis
