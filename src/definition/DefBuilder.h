#pragma once

#include "definition/ClsDatAnz.h"
#include "definition/FieldVocabulary.h"

#include <QString>

#include <memory>

namespace orvalis
{

// Helpers for building definitions in code (demo reports, tests, the
// new-report wizard). A plain ClsDatAnz() already holds every default.

// Display format and alignment that a column of a field type starts with:
// "INTEGER" "####", "DOUBLE" "#,###.##", "CURRENCY" "#,###" (right aligned),
// "DATE" "yyyy/mm/dd" (left), anything else no format, left.
struct FieldTypeLayout {
    QString format;
    qint16 align = 0;
};
FieldTypeLayout fieldTypeLayout(const QString &fldType);

// Appends a shown column for table.field at the next grid position, with the
// type's format and alignment, and adds table ".[" field "]" to SqlCmd. The
// display name defaults to the field name. Null (and nothing changed) when
// the key is present.
std::shared_ptr<ClsDatAnzCol> addFieldColumn(ClsDatAnz &def, const QString &table, const QString &field,
                                             const QString &fldType, const QString &dspName = {},
                                             qint32 width = 1440);

// Appends a shown formula column (key "." name) at the next grid position.
std::shared_ptr<ClsDatAnzCol> addFormulaColumn(ClsDatAnz &def, const QString &name, const QString &formula,
                                               const QString &fldType = fieldTypeText(FieldType::Number),
                                               const QString &dspName = {}, qint32 width = 1440);

} // namespace orvalis
