#pragma once

#include "db/DbSchema.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace orvalis
{

// A field of a table in an external view.
struct TblField {
    QString FldName;
    QString FldDspName;
    int FldType = 0; // the client's type number
    int FldFlag = 0; // -1 chosen for the select list, else 0
};

// One table of an external view (one table box of the designer).
struct ClsTblFlds {
    int No = 0;
    QString TblName;    // unique in the view: the database name, or name_2, name_3, ...
    QString TblSrcName; // the database name
    QList<TblField> Fields;

    int FldCount() const { return int(Fields.size()); }
    int fieldIndex(const QString &name) const;
};

// One join condition: from the source field (dragged) to the target field
// (dropped on). A target field carries at most one link.
struct ClsTblLink {
    QString iLnkTblName;
    QString iLnkFldName;
    QString TblName;
    QString LnkFldName;
    QString TblSrcName;                      // the target table's database name
    QString Houkou = QStringLiteral("LEFT"); // "INNER", "LEFT" or "RIGHT"

    QString key() const { return TblName + QStringLiteral(".[") + LnkFldName + QLatin1Char(']'); }
};

// The model of one external view: its tables and links, in the order added.
class ClsTbls
{
public:
    QString FromTbl; // base table of the join

    QList<ClsTblFlds> tables;
    QList<ClsTblLink> links;

    ClsTblFlds *Tbl(const QString &name);
    const ClsTblFlds *Tbl(const QString &name) const;
    // Adds a table under its database name, or name_2, name_3, ... when
    // the name is taken (alias, when given, is tried first). Returns it.
    ClsTblFlds &AddTbl(const QString &srcName, const QList<DbColumnListItem> &columns,
                       const QString &alias = {});
    // Removes the table and every link from or to it.
    void RmvTbl(const QString &name);
    // Adds the link, replacing one with the same key.
    void AddLnk(const ClsTblLink &link);
    void RmvLnk(int index);
};

// The refusal of a link between two fields, empty when their types match.
QString LinkRefusal(const ClsTbls &view, const QString &fromTable, const QString &fromField,
                    const QString &toTable, const QString &toField);

// The select list: T.[F] AS [A] per chosen field, tables in order.
QString ExternalViewSelectList(const ClsTbls &view);

// The checks before saving, in order; sets FromTbl. Empty when it can be saved.
QString CheckExternalView(ClsTbls &view);

// The FROM/JOIN text in the neutral bracket form for the database kind.
// Clauses follow a walk from the base table, so every table is joined
// after the tables its conditions refer to. False with *error when the
// links do not form such a tree.
bool ExternalViewJoinText(const ClsTbls &view, const QString &dbKind, QString &text,
                          QString *error = nullptr);

// Lists a table's columns; false with *error when the table cannot be read.
using ColumnLister =
    std::function<bool(const QString &table, QList<DbColumnListItem> &columns, QString *error)>;

// Largest external view file read: a real one holds two lines of a few
// kilobytes; a larger file is damaged or hostile and would only exhaust memory.
inline constexpr qint64 kMaxExternalViewBytes = 1024 * 1024;

// An external view file's two values, read whole.
struct ExternalViewFile {
    QString selectList; // [QRY] SQLCMD
    QString fromText;   // [QRY] TABLE
    QString error;      // why the file was refused (too large, control characters); texts then empty
};
// Refuses a file over kMaxExternalViewBytes and statement texts that hold
// control characters (TAB aside), naming the file in `error`.
ExternalViewFile ReadExternalViewFile(const QString &path);

// Rebuilds the model from a view file's texts. Tables that cannot be
// listed are left out with their links and named in missing; a link on a
// field its table does not have is left out and named in unknownFields
// ([table].[field]); the rest is kept. Aliased tables ("name AS alias")
// keep their alias. Parentheses and words count only outside [names].
void ParseExternalView(const ExternalViewFile &file, const ColumnLister &lister, ClsTbls &view,
                       QStringList *missing, QStringList *unknownFields = nullptr);

// Checks, builds and writes [QRY] SQLCMD and TABLE; other keys of an
// existing file stay. False with *error (the check's or the system's text).
bool WriteExternalView(const QString &path, ClsTbls &view, const QString &dbKind, QString *error);

} // namespace orvalis
