#include "analysis/InDatabase.h"
#include "analysis/AnalysisChecks.h"
#include "analysis/AnalysisValues.h"
#include "definition/FieldVocabulary.h"

#include "db/DbConnection.h"
#include "db/DbPagingSql.h"
#include "db/DbRecordSet.h"
#include "db/SqlDialect.h"
#include "definition/ClsCross.h"
#include "definition/ClsDatAnz.h"
#include "definition/ClsRanking.h"
#include "query/MdlNumber.h"
#include "query/MdlSql.h"
#include "query/ReportSql.h"
#include "report/GridTable.h"
#include "report/ReportFill.h"

#include <QObject>
#include <QSqlDriver>

#include <sqlite3.h>

#include <cstring>

namespace orvalis
{

namespace
{
struct Key {
    QString tbl, nam;
};

QString keyText(const Key &k)
{
    return k.tbl + QLatin1Char('.') + k.nam;
}

QString fieldRef(const Key &k)
{
    return SqlDialect::neutralField(k.tbl, k.nam);
}

// "NUMBER" is the type of formula results, not of a database field.
bool numericInDatabase(const QString &fldType)
{
    const FieldType type = fieldTypeOf(fldType);
    return isNumericType(type) && type != FieldType::Number;
}

// Why the groups and sums of these columns cannot come from the database;
// empty when they can.
QString refusal(const ClsDatAnz &def, const QList<Key> &groups, const QList<Key> &values, bool displayWith)
{
    if (displayWith)
        return QObject::tr("一緒に表示する項目はデータベースで集計できません。");
    for (const Key &v : values)
        for (const Key &g : groups)
            if (keyText(v).compare(keyText(g), Qt::CaseInsensitive) == 0)
                return QObject::tr("グループの項目はデータベースで合計できません。");
    for (const Key &k : groups + values) {
        const auto col = def.ColInfo(keyText(k));
        if (!col)
            return QObject::tr("集計に使う項目がレポートにありません。");
        if (col->TblName.isEmpty())
            return QObject::tr("式の項目 %1 はデータベースで集計できません。").arg(col->DspName);
    }
    for (const Key &k : values) {
        const auto col = def.ColInfo(keyText(k));
        if (!numericInDatabase(col->FldType))
            return QObject::tr("数値でない項目 %1 はデータベースで合計できません。").arg(col->DspName);
    }
    for (int i = 1; i <= def.SelCount(); ++i) {
        const auto sel = def.SelInfo(i);
        if (sel->TblName.isEmpty() && (!sel->CurValue1.isEmpty() || !sel->CurValue2.isEmpty()))
            return QObject::tr("式の項目の検索条件はデータベースで集計できません。");
    }
    // The statement's select list must be the columns themselves, so that
    // each group value is the value a run reads.
    // Older files write the table bare (T.[F]), newer ones bracketed.
    QList<QStringList> items;
    for (int i = 1; i <= def.ColCount(); ++i) {
        const auto col = def.ColInfo(i);
        if (!col->TblName.isEmpty())
            items << QStringList{col->TblName.toUpper(), col->SrcName.toUpper()};
    }
    QList<QStringList> listed;
    for (const QString &item : splitTopLevel(def.SqlCmd, QLatin1Char(',')))
        listed << SqlDialect::neutralParts(item.toUpper());
    if (items != listed)
        return QObject::tr("レポートの項目リストが列と一致しないため、データベースで集計できません。");
    return {};
}

// SQLite's SUM adds doubles one after the other, so its group sums drift in
// the last digits (10,000 values of 0.12345 do not give 1234.5). On SQLite
// the groups are summed by this aggregate instead: each value as the digits
// it shows, added exactly (ExactSum, as the in-memory tables add them), the
// sum returned as decimal text. A sum 128 bits cannot hold fails the
// statement with analysisOutOfRangeText() rather than giving a near value.
struct ExactSumState {
    bool any;
    bool lost;
    int scale;
    __int128 digits;
};

// The state lives in SQLite's aggregate memory, zeroed on first use (no
// value yet, sum 0 at scale 0) and only 8-byte aligned: copied in and out.
bool loadState(sqlite3_context *context, ExactSumState &state, void **memory)
{
    *memory = sqlite3_aggregate_context(context, int(sizeof(ExactSumState)));
    if (!*memory)
        return false;
    std::memcpy(&state, *memory, sizeof state);
    return true;
}

void exactSumStep(sqlite3_context *context, int, sqlite3_value **values)
{
    ExactSumState state;
    void *memory = nullptr;
    if (!loadState(context, state, &memory))
        return sqlite3_result_error_nomem(context);
    sqlite3_value *v = values[0];
    std::optional<ExactSum> n;
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return;
    case SQLITE_INTEGER:
        n = ExactSum::whole(sqlite3_value_int64(v));
        break;
    case SQLITE_FLOAT:
        n = ExactSum::fromDouble(sqlite3_value_double(v));
        break;
    default: {
        // Text as SUM reads it: a number, else 0.
        const QString text =
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
        const std::optional<Decimal> d = ParseNumberText(text);
        n = d ? ExactSum::fromDecimal(*d) : std::optional<ExactSum>(ExactSum());
        break;
    }
    }
    state.any = true;
    ExactSum sum{state.digits, state.scale};
    if (state.lost || !n || !sum.add(*n)) {
        state.lost = true;
    } else {
        state.digits = sum.digits;
        state.scale = sum.scale;
    }
    std::memcpy(memory, &state, sizeof state);
}

void exactSumFinal(sqlite3_context *context)
{
    ExactSumState state;
    void *memory = nullptr;
    if (!loadState(context, state, &memory) || !state.any)
        return sqlite3_result_null(context);
    if (state.lost) {
        const QByteArray message = analysisOutOfRangeNotice(1).toUtf8();
        return sqlite3_result_error(context, message.constData(), int(message.size()));
    }
    const QByteArray text = ExactSum{state.digits, state.scale}.toPlainText().toUtf8();
    sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

const char *const kExactSumName = "orvalis_exact_sum";

// Installs the aggregate on the connection when it is SQLite's; false for
// other engines (their SUM over decimal columns is exact already).
bool installExactSum(const DbConnection &connection)
{
    const QVariant handle = connection.database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.constData());
    return db && sqlite3_create_function_v2(db, kExactSumName, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                            nullptr, exactSumStep, exactSumFinal, nullptr) == SQLITE_OK;
}

GroupedRead readGroups(const DbConnection &connection, const ClsDatAnz &def, const QList<Key> &groups,
                       const QList<Key> &values, GridTable &grid)
{
    GroupedRead result;
    QStringList select, groupBy;
    for (const Key &k : groups) {
        select << fieldRef(k);
        groupBy << fieldRef(k);
    }
    const QString sum = installExactSum(connection) ? QString::fromLatin1(kExactSumName) + QLatin1Char('(')
                                                    : QStringLiteral("SUM(");
    for (const Key &k : values)
        select << sum + fieldRef(k) + QLatin1Char(')');
    // The report's statement with the aggregate select list in place of its
    // own and GROUP BY after its conditions.
    const SqlDialect dialect = connection.dialect();
    const QString report = BuildReportSql(def, CurrentPanelRows(def), dialect);
    const QString head =
        ConvertSqlForDb(QStringLiteral("SELECT ") + def.SqlCmd + QStringLiteral(" FROM "), dialect);
    if (def.Mode == 1 || !report.startsWith(head)) {
        result.refused = true;
        result.message = QObject::tr("このレポートの検索文はデータベースで集計できません。");
        return result;
    }
    result.sql = ConvertSqlForDb(QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) +
                                     QStringLiteral(" FROM "),
                                 dialect) +
                 report.mid(head.size()) +
                 ConvertSqlForDb(QStringLiteral(" GROUP BY ") + groupBy.join(QStringLiteral(", ")), dialect);

    // Where each fetched value goes in a row of the report's select list.
    QList<int> slotOf;
    int fetched = 0;
    QHash<QString, int> selectIndex;
    for (int i = 1; i <= def.ColCount(); ++i) {
        const auto col = def.ColInfo(i);
        if (!col->TblName.isEmpty())
            selectIndex.insert(col->Key().toCaseFolded(), fetched++);
    }
    for (const Key &k : groups + values)
        slotOf << selectIndex.value(keyText(k).toCaseFolded(), -1);

    DbRecordStream stream(connection.database(), connection.dialect(), connection.secret());
    if (!stream.open(result.sql)) {
        result.error = stream.error();
        result.message = stream.error().description;
        return result;
    }
    ReportFiller filler(def);
    filler.begin(grid);
    DbRow row(fetched);
    while (stream.next()) {
        const DbRow got = stream.values();
        for (int i = 0; i < slotOf.size() && i < got.size(); ++i)
            if (slotOf[i] >= 0)
                row[slotOf[i]] = got[i];
        filler.appendRow(grid, row);
        ++result.groups;
    }
    if (stream.error().isError()) {
        result.error = stream.error();
        result.message = stream.error().description;
        return result;
    }
    result.ok = true;
    return result;
}

QList<Key> crossGroups(const ClsCross &s)
{
    return {{s.GrpTbl(0), s.GrpNam(0)}, {s.GrpTbl(1), s.GrpNam(1)}};
}

QList<Key> rankingValues(const ClsRanking &s)
{
    QList<Key> values;
    for (int i = 1; i <= std::min<int>(s.ValCntMax, 3); ++i)
        if (!s.ValNam(i).isEmpty())
            values << Key{s.ValNamTbl(i), s.ValNam(i)};
    return values;
}
} // namespace

QString inDatabaseReadLimitNote(qint64 limit)
{
    return QObject::tr("データベースで集計したため、読み込み件数の上限（%"
                       "1件）は適用していません。検索条件に合う全行の集計です。")
        .arg(limit);
}

QString crossPushDownRefusal(const ClsDatAnz &def, const ClsCross &s)
{
    const bool displayWith = !s.DspNam(0).isEmpty() || !s.DspNam(1).isEmpty();
    return refusal(def, crossGroups(s), {{s.ValTbl, s.ValNam}}, displayWith);
}

QString rankingPushDownRefusal(const ClsDatAnz &def, const ClsRanking &s)
{
    if (s.GrpCntMax < 1)
        return QObject::tr("集計グループの項目がレポートにありません。");
    // Without a rank column the groups keep the order in which they first
    // occur among the rows, which the groups alone do not tell.
    if (s.RankFldNam.isEmpty())
        return QObject::tr("並び替えの項目のないランキングはデータベースで集計できません。");
    bool displayWith = false;
    for (int i = 1; i <= std::min<int>(s.DspCntMax, 2); ++i)
        displayWith = displayWith || !s.DspNam(i).isEmpty();
    for (int i = 1; i <= std::min<int>(s.ValCntMax, 3); ++i)
        if (!s.ValNam(i).isEmpty() && s.ValTyp(i) != 0)
            return QObject::tr("合計以外の集計はデータベースで求められません。");
    return refusal(def, {{s.GrpNamTbl(1), s.GrpNam(1)}}, rankingValues(s), displayWith);
}

GroupedRead readCrossGroups(const DbConnection &connection, const ClsDatAnz &def, const ClsCross &s,
                            GridTable &grid)
{
    GroupedRead result;
    result.message = crossSettingProblem(def, s);
    if (result.message.isEmpty())
        result.message = crossPushDownRefusal(def, s);
    if (!result.message.isEmpty()) {
        result.refused = true;
        return result;
    }
    return readGroups(connection, def, crossGroups(s), {{s.ValTbl, s.ValNam}}, grid);
}

GroupedRead readRankingGroups(const DbConnection &connection, const ClsDatAnz &def, const ClsRanking &s,
                              GridTable &grid)
{
    GroupedRead result;
    result.message = rankingSettingProblem(def, s);
    if (result.message.isEmpty())
        result.message = rankingPushDownRefusal(def, s);
    if (!result.message.isEmpty()) {
        result.refused = true;
        return result;
    }
    return readGroups(connection, def, {{s.GrpNamTbl(1), s.GrpNam(1)}}, rankingValues(s), grid);
}

} // namespace orvalis
