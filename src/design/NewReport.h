#pragma once

#include "db/DbSchema.h"
#include "definition/ClsDatAnz.h"

#include <QList>
#include <QString>

namespace orvalis
{

class DbConnection;

// Source kinds of the new-report wizard's list.
namespace SourceKind
{
inline const QString Table = QStringLiteral("TABLE");
inline const QString View = QStringLiteral("VIEW");
inline const QString ExternalView = QStringLiteral("LOCALVIEW");
inline const QString PublicLayout = QStringLiteral("LOCALVIEW2");
} // namespace SourceKind

// One row of the wizard's field grid: what the user ticks, names and sizes.
struct WizardField {
    bool ticked = true;
    bool hidden = false; // a public layout's removed column (Visible 2)
    QString table;       // grid column 1
    QString field;       // grid column 2
    QString dspName;     // grid column 3
    int length = 0;      // grid column 4, characters
    QString typeText;    // grid column 5
};

// The name a table is listed under for its fields: after the first "|"
// (an owner prefix), without a pair of parentheses around it.
QString SourceFieldTable(const QString &source);
// The FROM text of a table or view: its name in the neutral form.
QString SourceFromText(const QString &source);
// The refusal of a source or ticked field name that no statement can hold;
// empty when every name can be written.
QString CheckSourceNames(const QString &source, const QList<WizardField> &fields);
// The proposed title: the source name without one trailing "$".
QString TitleFromSource(const QString &source);
// Display length in characters from a field's type number and defined size.
int FieldDisplayLength(int typeNumber, int definedSize);
// Grid rows for a table or view from its catalog columns, all ticked.
QList<WizardField> FieldsFromColumns(const QString &source, const QList<DbColumnListItem> &columns);

// The items of a select list, split at commas outside "[...]" and quotes.
QStringList SplitSelectList(const QString &selectList);

// Grid rows of an external view: its select list gives table and field of
// each alias, the statement's result fields the types. False with *error
// set when the statement fails.
bool FieldsFromExternalView(DbConnection &connection, const QString &selectList, const QString &fromText,
                            QList<WizardField> &fields, QString *error);

// Grid rows of a public layout's columns in position order.
QList<WizardField> FieldsFromLayout(const ClsDatAnz &layout, double charWidth);

// The type text of grid column 5 applied to a column record: type, format
// and alignment; unknown texts leave the record as it is.
void ApplyTypeText(ClsDatAnzCol &column, const QString &typeText);

// Checks of the grid editors; an empty result accepts the text.
QString CheckDisplayName(const QList<WizardField> &fields, int row, const QString &text);
QString CheckLength(const QString &text);
// Reads a length cell: its number, 0 when it is not one.
int LengthValue(const QString &text);

// Characters a title (it becomes a file name) cannot hold.
inline const QString kTitleForbidden = QStringLiteral("*\\/.,?! ");
// The check of a title at Finish or save: empty when it is usable.
QString CheckTitle(const QString &title);

// A fresh definition from the ticked rows, in grid order.
ClsDatAnz BuildNewDefinition(const QList<WizardField> &fields, const QString &fromText, const QString &title,
                             double charWidth);
// Whether the definition's statement runs on the connection (read for its
// fields only, no rows); false with *error set to the database's message.
bool ProbeNewDefinition(DbConnection &connection, const ClsDatAnz &def, QString *error);
// The layout's definition changed by the rows (names, order, widths,
// visibility); the title replaced.
void ApplyFieldsToLayout(ClsDatAnz &layout, const QList<WizardField> &fields, const QString &title,
                         double charWidth);

// A new, empty work file "@WDAT….AZD" in folder with a name no other window
// holds (created exclusively); empty with *error set on failure.
QString CreateWorkFile(const QString &folder, QString *error);

// The name a definitions-folder list shows for a file: cut before the
// first "." & extension, without regard to case.
QString ShownFileName(const QString &fileName, const QString &extension);

// Writes a finished definition: a report (lookup false) to a fresh work
// file in workFolder, a lookup window to folder/Title.AZW. The path
// written, or empty with *error set.
QString WriteNewDefinition(ClsDatAnz &def, bool lookup, const QString &workFolder, const QString &defFolder,
                           QString *error);

} // namespace orvalis
