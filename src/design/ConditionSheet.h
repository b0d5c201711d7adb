#pragma once

#include "definition/FieldVocabulary.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace orvalis
{

class ClsDatAnz;
class DbConnection;

// One row of the search-condition settings: a shown or hidden condition.
struct ConditionRow {
    QString tblName;
    QString srcName;
    QString dspName;       // the condition's caption: its column's display name
    QString format;        // "編集方法"
    int selKind = 3;       // "条件"
    QString dftValue1;     // "初期値1"
    QString dftValue2;     // "初期値2"
    QString listValue;     // "リスト値", items joined by TAB
    QString lookup;        // "検索ｳｨﾝﾄﾞｳ": the five binding parts joined by TAB, or empty
    bool required = false; // "必須"
    bool hidden = false;   // "非表示"
    // Kept from the condition record for a condition whose column the
    // report no longer shows (deleted, or not in the column list at all).
    QString fldType = fieldTypeText(FieldType::String);
    qint16 align = 0;
    qint32 width = 0;
    bool columnGone = false;

    QString key() const { return tblName + QLatin1Char('.') + srcName; }
};

// The condition settings table of one definition: every shown condition,
// then every hidden one, however many there are.
class ConditionSheet
{
public:
    // Most conditions one list of a definition holds.
    static constexpr int kMaxRows = 32767;

    ConditionSheet() = default;
    explicit ConditionSheet(const ClsDatAnz &def);

    QList<ConditionRow> rows;

    // Appends a condition on the definition's column colIndex (list order):
    // operator "＝", the column's format, nothing else set. False when the
    // column does not exist or the table is full.
    bool addColumn(const ClsDatAnz &def, int colIndex);
    // Moves the row `from` to the place of row `to` (0-based).
    void moveRow(int from, int to);

    // The definition's conditions replaced by the rows: shown ones to the
    // shown list and hidden ones to the hidden list, in row order, current
    // values set to the initial values. Type, alignment and width come from
    // the column; a condition whose column is gone keeps its own.
    void applyTo(ClsDatAnz &def) const;
};

// The condition's column is no longer shown by the report: the definition
// has no column of its key, or has it deleted (Visible 2).
bool ConditionColumnGone(const ClsDatAnz &def, const QString &tblName, const QString &srcName);

// The five lookup parts from a "検索ｳｨﾝﾄﾞｳ" text: exactly five TAB-separated
// parts, else five empty ones.
QStringList LookupParts(const QString &binding);

} // namespace orvalis
