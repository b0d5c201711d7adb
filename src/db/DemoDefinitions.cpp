/*
 * Builds the demo report definitions in memory and saves each one to its own file in the demo
 * folder. Each factory function fills a ClsDatAnz with columns from addFieldColumn and
 * addFormulaColumn, conditions from condition() and lookupCondition(), and sort keys from
 * sortKey(); the branch report also gets a saved cross table and ranking. MakeDemoDefinitions
 * pairs each factory with a file name and saves them in table order, stopping at the first
 * failure. The search's code conditions name lookup windows by table name, and the same run writes
 * those windows as files of that name.
 */
#include "DemoDefinitions.h"
#include "query/SelKind.h"

#include "definition/ClsCross.h"
#include "definition/ClsDatAnz.h"
#include "definition/ClsRanking.h"
#include "definition/DefBuilder.h"
#include "definition/FieldVocabulary.h"
#include "shell/SafeFileWriter.h"

#include <QDir>

namespace orvalis
{

namespace
{
// The sales-list view that the search and the branch analysis read, and the table of every field
// that lookupCondition builds a condition on.
const QString kList = QStringLiteral("売上一覧");

// Builds one condition on table.field. The caption falls back to the field name, and the format
// and alignment come from the field type's layout. String fields get a wider column (2400) than
// every other type (1440).
ClsDatAnzSel condition(const QString &table, const QString &field, const QString &fldType, qint16 selKind,
                       const QString &caption = {})
{
    ClsDatAnzSel sel;
    sel.TblName = table;
    sel.SrcName = field;
    sel.DspName = caption.isEmpty() ? field : caption;
    sel.FldType = fldType;
    const FieldTypeLayout layout = fieldTypeLayout(fldType);
    sel.FormatString = layout.format;
    sel.Align = layout.align;
    sel.Width = fieldTypeOf(fldType) == FieldType::String ? 2400 : 1440;
    sel.SelKind = selKind;
    return sel;
}

// Builds one sort entry and passes sortTyp through unchanged. The analysis reports pass true for
// both grouping and total on the keys they subtotal by, and false for keys that only order rows.
ClsDatAnzSrt sortKey(const QString &table, const QString &field, qint16 sortTyp, bool grouping, bool total)
{
    ClsDatAnzSrt srt;
    srt.TblName = table;
    srt.SrcName = field;
    srt.SortTyp = sortTyp;
    srt.Grouping = grouping;
    srt.Total = total;
    return srt;
}

// An "＝" condition on a code of the sales list, chosen in the lookup
// window `lookup` (a table of the same name) that shows `nameField` beside it.
ClsDatAnzSel lookupCondition(const QString &codeField, const QString &lookup, const QString &nameField)
{
    // Starts from a plain string equality condition, then narrows its column to 1200 in place of
    // the 2400 that condition() gives strings.
    ClsDatAnzSel sel = condition(kList, codeField, fieldTypeText(FieldType::String), SelEqual);
    sel.Width = 1200;
    // The window file, the table the code is returned from and the table shown beside it all share
    // the one lookup name, which MakeDemoDefinitions also uses as the file name 得意先.AZW or 商品.AZW.
    sel.RtvWinFileNm = lookup;
    sel.RtvWinRtnTbl = lookup;
    sel.RtvWinRtnFld = codeField;
    sel.RtvWinDspTbl = lookup;
    sel.RtvWinDspFld = nameField;
    return sel;
}

// Lookup windows over the customer and product tables, sorted by code.
ClsDatAnz customerLookup()
{
    const QString t = QStringLiteral("得意先");
    ClsDatAnz def;
    def.Title = t;
    def.TableName = t;
    def.Mode = 1;
    def.RecsPerPage = 15;
    addFieldColumn(def, t, QStringLiteral("得意先コード"), fieldTypeText(FieldType::String),
                   QStringLiteral("コード"), 1000);
    addFieldColumn(def, t, QStringLiteral("得意先名"), fieldTypeText(FieldType::String), {}, 2880);
    addFieldColumn(def, t, QStringLiteral("得意先カナ"), fieldTypeText(FieldType::String),
                   QStringLiteral("カナ"), 2400);
    addFieldColumn(def, t, QStringLiteral("都道府県"), fieldTypeText(FieldType::String), {}, 1000);
    // addFieldColumn returns the column it added, so the date format is set on it directly.
    addFieldColumn(def, t, QStringLiteral("取引開始日"), fieldTypeText(FieldType::Date), {}, 1900)
        ->FormatString = QStringLiteral("yyyy年mm月dd日");
    addFieldColumn(def, t, QStringLiteral("与信限度額"), fieldTypeText(FieldType::Currency), {}, 1300);
    def.AddSrtInfo(0, sortKey(t, QStringLiteral("得意先コード"), 1, false, false));
    return def;
}

ClsDatAnz productLookup()
{
    const QString t = QStringLiteral("商品");
    const QString k = QStringLiteral("商品分類");
    ClsDatAnz def;
    def.Title = t;
    // The category name lives in 商品分類, so the source is a join. The category column names that
    // table, and the other columns name 商品.
    def.TableName = QStringLiteral("商品 INNER JOIN 商品分類 ON 商品.[分類コード] = 商品分類.[分類コード]");
    def.Mode = 1;
    def.RecsPerPage = 15;
    addFieldColumn(def, t, QStringLiteral("商品コード"), fieldTypeText(FieldType::String),
                   QStringLiteral("コード"), 1000);
    addFieldColumn(def, t, QStringLiteral("商品名"), fieldTypeText(FieldType::String), {}, 2880);
    addFieldColumn(def, k, QStringLiteral("分類名"), fieldTypeText(FieldType::String), QStringLiteral("分類"),
                   1400);
    addFieldColumn(def, t, QStringLiteral("単位"), fieldTypeText(FieldType::String), {}, 700);
    addFieldColumn(def, t, QStringLiteral("標準単価"), fieldTypeText(FieldType::Currency), {}, 1200);
    def.AddSrtInfo(0, sortKey(t, QStringLiteral("商品コード"), 1, false, false));
    return def;
}

// Finds a column by its table.field key and marks it for a sum total. A key that matches no column
// is skipped without error, so a misspelt key only loses that total.
void sumOf(ClsDatAnz &def, const QString &key)
{
    if (auto col = def.ColInfo(key))
        col->ToTalFlg = TotalSum;
}

// A saved cross table (branch by month) and ranking (customers by amount).
void addDemoAnalyses(ClsDatAnz &def)
{
    // Groups by branch name in slot 0 and by month in slot 1, and fills the cells with the amount,
    // all taken from the sales list.
    ClsCross cross;
    cross.CrsLstNam = QStringLiteral("支店別月別売上");
    cross.GrpNam(0) = QStringLiteral("支店名");
    cross.GrpTbl(0) = kList;
    cross.GrpNam(1) = QStringLiteral("売上年月");
    cross.GrpTbl(1) = kList;
    cross.ValNam = QStringLiteral("金額");
    cross.ValTbl = kList;
    cross.ValFmtStr = QStringLiteral("#,###");
    def.AddCrsInfo(0, cross);

    ClsRanking rank;
    rank.RankLstNam = QStringLiteral("得意先売上ベスト10");
    rank.GrpCntMax = 1;
    rank.DspCntMax = 2;
    rank.ValCntMax = 3;
    // The three maxima are set before Inz(), and the slots are written only after it, from index
    // 1. That gives one grouping by customer, one shown column (branch) and two values, amount and
    // quantity.
    rank.Inz();
    rank.GrpNam(1) = QStringLiteral("得意先名");
    rank.GrpNamTbl(1) = kList;
    rank.DspNam(1) = QStringLiteral("支店名");
    rank.DspNamTbl(1) = kList;
    rank.ValNam(1) = QStringLiteral("金額");
    rank.ValNamTbl(1) = kList;
    rank.ValFmtStr(1) = QStringLiteral("#,###");
    rank.ValNam(2) = QStringLiteral("数量");
    rank.ValNamTbl(2) = kList;
    rank.ValFmtStr(2) = QStringLiteral("####");
    // Ranks by amount and keeps ten entries.
    rank.RankFldNam = QStringLiteral("金額");
    rank.RankFldNamTbl = kList;
    rank.RankValTyp = 0;
    rank.RankCnt = 10;
    rank.RankOthers = true;
    def.AddRnkInfo(0, rank);
}

// The demo's sales run to the end of 2025: a fixed period keeps every demo
// report showing rows the moment it is run, whatever today's date.
const QString kLastMonthFrom = QStringLiteral("2025/12/01");
const QString kLastQuarterFrom = QStringLiteral("2025/10/01");
const QString kLastDay = QStringLiteral("2025/12/31");

ClsDatAnz salesSearch()
{
    ClsDatAnz def;
    def.Title = QStringLiteral("売上明細の検索");
    def.Description =
        QStringLiteral("全社の売上明細を、売上日の範囲（必須）と商品分類・得意先・商品で探します。");
    def.TableName = kList;
    def.Mode = 1;
    def.RecsPerPage = 50;
    def.MaxRecs = 0; // no read limit: the count covers every row
    addFieldColumn(def, kList, QStringLiteral("売上日"), fieldTypeText(FieldType::Date));
    addFieldColumn(def, kList, QStringLiteral("伝票番号"), fieldTypeText(FieldType::Integer));
    addFieldColumn(def, kList, QStringLiteral("支店名"), fieldTypeText(FieldType::String), {}, 1300);
    addFieldColumn(def, kList, QStringLiteral("得意先名"), fieldTypeText(FieldType::String), {}, 2880);
    addFieldColumn(def, kList, QStringLiteral("分類名"), fieldTypeText(FieldType::String),
                   QStringLiteral("商品分類"), 1300);
    addFieldColumn(def, kList, QStringLiteral("商品名"), fieldTypeText(FieldType::String), {}, 2880);
    addFieldColumn(def, kList, QStringLiteral("数量"), fieldTypeText(FieldType::Integer), {}, 800);
    addFieldColumn(def, kList, QStringLiteral("単価"), fieldTypeText(FieldType::Currency));
    addFieldColumn(def, kList, QStringLiteral("金額"), fieldTypeText(FieldType::Currency));
    addFieldColumn(def, kList, QStringLiteral("備考"), fieldTypeText(FieldType::String));
    // The codes are hidden columns: the lookups fill them and show the names.
    for (const QString &code : {QStringLiteral("得意先コード"), QStringLiteral("商品コード")})
        addFieldColumn(def, kList, code, fieldTypeText(FieldType::String), {}, 960)->Visible = 0;
    // Two hundred thousand lines: the period must be given, and starts as
    // the last month of the data.
    ClsDatAnzSel day = condition(kList, QStringLiteral("売上日"), fieldTypeText(FieldType::Date), SelRange);
    // The date range is chosen in the calendar window rather than a lookup file, and its defaults
    // span December 2025.
    day.RtvWinFileNm = QStringLiteral("@CALENDER");
    day.HisInpFlg = true;
    day.DftValue1 = kLastMonthFrom;
    day.DftValue2 = kLastDay;
    def.AddSelInfo(0, day);
    ClsDatAnzSel category = condition(kList, QStringLiteral("分類名"), fieldTypeText(FieldType::String),
                                      SelEqual, QStringLiteral("商品分類"));
    // The list values are separated by tabs, one per product category.
    category.ListValue = QStringLiteral("文具\t事務機器\t家具\tパソコン周辺\t用紙\t飲料\t清掃用品");
    def.AddSelInfo(0, category);
    // The customer can be matched by part of its name, or by code through the lookup window added
    // below.
    def.AddSelInfo(
        0, condition(kList, QStringLiteral("得意先名"), fieldTypeText(FieldType::String), SelContains));
    def.AddSelInfo(0, lookupCondition(QStringLiteral("得意先コード"), QStringLiteral("得意先"),
                                      QStringLiteral("得意先名")));
    def.AddSelInfo(
        0, lookupCondition(QStringLiteral("商品コード"), QStringLiteral("商品"), QStringLiteral("商品名")));
    def.AddSrtInfo(0, sortKey(kList, QStringLiteral("売上日"), 2, false, false));
    def.AddSrtInfo(0, sortKey(kList, QStringLiteral("伝票番号"), 1, false, false));
    return def;
}

ClsDatAnz branchCustomerAnalysis()
{
    ClsDatAnz def;
    def.Title = QStringLiteral("支店・得意先別売上集計");
    def.Description = QStringLiteral("支店と得意先ごとに売上を小計し、総計を出します。");
    def.TableName = kList;
    def.Mode = 2;
    def.MaxRecs = 0; // no read limit: totals cover every row
    addFieldColumn(def, kList, QStringLiteral("支店名"), fieldTypeText(FieldType::String));
    addFieldColumn(def, kList, QStringLiteral("得意先名"), fieldTypeText(FieldType::String), {}, 2880);
    addFieldColumn(def, kList, QStringLiteral("売上年月"), fieldTypeText(FieldType::String));
    addFieldColumn(def, kList, QStringLiteral("数量"), fieldTypeText(FieldType::Integer));
    addFieldColumn(def, kList, QStringLiteral("金額"), fieldTypeText(FieldType::Currency));
    // The keys are the sales-list name, a dot and the field name, which is the form ColInfo looks
    // columns up by. Only quantity and amount get totals.
    sumOf(def, kList + QStringLiteral(".数量"));
    sumOf(def, kList + QStringLiteral(".金額"));
    ClsDatAnzSel day = condition(kList, QStringLiteral("売上日"), fieldTypeText(FieldType::Date), SelRange);
    day.RtvWinFileNm = QStringLiteral("@CALENDER");
    // This report's period defaults to the last quarter of the data, October to December 2025.
    day.DftValue1 = kLastQuarterFrom;
    day.DftValue2 = kLastDay;
    def.AddSelInfo(0, day);
    // Branch and customer are both grouped with totals, which gives customer subtotals inside each
    // branch subtotal. The month key only orders rows within a customer.
    def.AddSrtInfo(0, sortKey(kList, QStringLiteral("支店名"), 1, true, true));
    def.AddSrtInfo(0, sortKey(kList, QStringLiteral("得意先名"), 1, true, true));
    def.AddSrtInfo(0, sortKey(kList, QStringLiteral("売上年月"), 1, false, false));
    // The saved cross table and ranking are attached to this report only.
    addDemoAnalyses(def);
    return def;
}

ClsDatAnz grossProfit()
{
    const QString lines = QStringLiteral("売上明細");
    const QString products = QStringLiteral("商品");
    ClsDatAnz def;
    def.Title = QStringLiteral("商品別粗利");
    def.Description = QStringLiteral("商品ごとに売上金額から原価を引いた粗利を式項目で求め、合計します。");
    // Each line is joined to its product for the product name. Every column names the table it
    // comes from, either 売上明細 or 商品.
    def.TableName = QStringLiteral("売上明細 INNER JOIN 商品 ON 売上明細.[商品コード] = 商品.[商品コード]");
    def.Mode = 2;
    def.MaxRecs = 0; // no read limit: totals cover every row
    // The product totals first; the lines open from the outline buttons.
    def.OutLineLvl = 1;
    addFieldColumn(def, products, QStringLiteral("商品名"), fieldTypeText(FieldType::String), {}, 2880);
    addFieldColumn(def, lines, QStringLiteral("数量"), fieldTypeText(FieldType::Integer));
    // The formula below refers to {売上金額}, which is the caption given here to the lines' 金額 column.
    addFieldColumn(def, lines, QStringLiteral("金額"), fieldTypeText(FieldType::Currency),
                   QStringLiteral("売上金額"));
    addFieldColumn(def, lines, QStringLiteral("原価"), fieldTypeText(FieldType::Currency));
    addFormulaColumn(def, QStringLiteral("粗利"), QStringLiteral("{売上金額}~-~{原価}"),
                     fieldTypeText(FieldType::Number));
    // A formula column has no table, so its key is an empty table name, a dot and its name. Its
    // format and alignment are set here by hand.
    if (auto col = def.ColInfo(QStringLiteral(".粗利"))) {
        col->FormatString = QStringLiteral("#,###");
        col->Align = 2;
    }
    for (const QString &key : {lines + QStringLiteral(".数量"), lines + QStringLiteral(".金額"),
                               lines + QStringLiteral(".原価"), QStringLiteral(".粗利")})
        sumOf(def, key);
    // This is the only sort key, and it groups and totals by product, which gives one subtotal row
    // per product.
    def.AddSrtInfo(0, sortKey(products, QStringLiteral("商品名"), 1, true, true));
    return def;
}

ClsDatAnz monthlySummary()
{
    const QString view = QStringLiteral("月別売上");
    ClsDatAnz def;
    def.Title = QStringLiteral("月別売上集計");
    def.Description =
        QStringLiteral("月ごとにまとめたビュー「月別売上」から、年ごとの小計と総計を出します。");
    def.TableName = view;
    def.Mode = 2;
    // There is no read limit here either, so the totals cover every month the view holds.
    def.MaxRecs = 0;
    addFieldColumn(def, view, QStringLiteral("売上年"), fieldTypeText(FieldType::Integer),
                   QStringLiteral("年"), 800);
    addFieldColumn(def, view, QStringLiteral("売上年月"), fieldTypeText(FieldType::String),
                   QStringLiteral("年月"), 1100);
    for (const char *field : {"伝票数", "明細数", "数量"})
        addFieldColumn(def, view, QString::fromUtf8(field), fieldTypeText(FieldType::Integer), {}, 1100)
            ->FormatString = QStringLiteral("#,###");
    for (const char *field : {"売上金額", "原価", "粗利"})
        addFieldColumn(def, view, QString::fromUtf8(field), fieldTypeText(FieldType::Currency), {}, 1600);
    // All six numeric columns are summed, so the yearly subtotals and the grand total include each
    // of them.
    for (const char *field : {"伝票数", "明細数", "数量", "売上金額", "原価", "粗利"})
        sumOf(def, view + QLatin1Char('.') + QString::fromUtf8(field));
    // Unlike the date conditions, this year-month range gets no default values.
    def.AddSelInfo(0, condition(view, QStringLiteral("売上年月"), fieldTypeText(FieldType::String), SelRange,
                                QStringLiteral("年月")));
    // Grouping by year with totals gives the yearly subtotals. The month key only orders the rows
    // within a year.
    def.AddSrtInfo(0, sortKey(view, QStringLiteral("売上年"), 1, true, true));
    def.AddSrtInfo(0, sortKey(view, QStringLiteral("売上年月"), 1, false, false));
    return def;
}
} // namespace

bool MakeDemoDefinitions(const QString &folder, QString *error)
{
    // Creates the folder with owner-only access when it is missing. If that fails, no file is
    // written.
    if (!makeOwnerOnlyFolder(folder)) {
        if (error)
            *error = QStringLiteral("フォルダーを作成できません: %1").arg(folder);
        return false;
    }
    // Each file name is paired with the function that builds its definition. The .azd files are
    // the reports, and the .AZW files are the lookup windows, named after the tables that
    // lookupCondition refers to.
    const std::pair<const char *, ClsDatAnz (*)()> reports[] = {
        {"売上明細の検索.azd", salesSearch}, {"支店・得意先別売上集計.azd", branchCustomerAnalysis},
        {"商品別粗利.azd", grossProfit},     {"月別売上集計.azd", monthlySummary},
        {"得意先.AZW", customerLookup},      {"商品.AZW", productLookup},
    };
    for (const auto &[name, make] : reports) {
        ClsDatAnz def = make();
        const QString path = QDir(folder).filePath(QString::fromUtf8(name));
        // The definition records the same path it is saved under.
        def.FileName = path;
        const DefSaveResult saved = def.Save(path);
        // The first save that fails ends the run with its message, and files already written stay
        // in the folder.
        if (!saved) {
            if (error)
                *error = saved.message;
            return false;
        }
    }
    return true;
}

} // namespace orvalis
