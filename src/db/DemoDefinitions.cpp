#include "DemoDefinitions.h"

#include "definition/ClsCross.h"
#include "definition/ClsDatAnz.h"
#include "definition/ClsRanking.h"
#include "definition/DefBuilder.h"
#include "shell/SafeFileWriter.h"

#include <QDir>

namespace orvalis
{

namespace
{
const QString kList = QStringLiteral("売上一覧");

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
    sel.Width = fldType == QLatin1String("STRING") ? 2400 : 1440;
    sel.SelKind = selKind;
    return sel;
}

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
    ClsDatAnzSel sel = condition(kList, codeField, QStringLiteral("STRING"), 3);
    sel.Width = 1200;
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
    addFieldColumn(def, t, QStringLiteral("得意先コード"), QStringLiteral("STRING"), QStringLiteral("コード"),
                   1000);
    addFieldColumn(def, t, QStringLiteral("得意先名"), QStringLiteral("STRING"), {}, 2880);
    addFieldColumn(def, t, QStringLiteral("得意先カナ"), QStringLiteral("STRING"), QStringLiteral("カナ"),
                   2400);
    addFieldColumn(def, t, QStringLiteral("都道府県"), QStringLiteral("STRING"), {}, 1000);
    addFieldColumn(def, t, QStringLiteral("取引開始日"), QStringLiteral("DATE"), {}, 1900)->FormatString =
        QStringLiteral("yyyy年mm月dd日");
    addFieldColumn(def, t, QStringLiteral("与信限度額"), QStringLiteral("CURRENCY"), {}, 1300);
    def.AddSrtInfo(0, sortKey(t, QStringLiteral("得意先コード"), 1, false, false));
    return def;
}

ClsDatAnz productLookup()
{
    const QString t = QStringLiteral("商品");
    const QString k = QStringLiteral("商品分類");
    ClsDatAnz def;
    def.Title = t;
    def.TableName = QStringLiteral("商品 INNER JOIN 商品分類 ON 商品.[分類コード] = 商品分類.[分類コード]");
    def.Mode = 1;
    def.RecsPerPage = 15;
    addFieldColumn(def, t, QStringLiteral("商品コード"), QStringLiteral("STRING"), QStringLiteral("コード"),
                   1000);
    addFieldColumn(def, t, QStringLiteral("商品名"), QStringLiteral("STRING"), {}, 2880);
    addFieldColumn(def, k, QStringLiteral("分類名"), QStringLiteral("STRING"), QStringLiteral("分類"), 1400);
    addFieldColumn(def, t, QStringLiteral("単位"), QStringLiteral("STRING"), {}, 700);
    addFieldColumn(def, t, QStringLiteral("標準単価"), QStringLiteral("CURRENCY"), {}, 1200);
    def.AddSrtInfo(0, sortKey(t, QStringLiteral("商品コード"), 1, false, false));
    return def;
}

void sumOf(ClsDatAnz &def, const QString &key)
{
    if (auto col = def.ColInfo(key))
        col->ToTalFlg = 1;
}

// A saved cross table (branch by month) and ranking (customers by amount).
void addDemoAnalyses(ClsDatAnz &def)
{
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
    rank.RankFldNam = QStringLiteral("金額");
    rank.RankFldNamTbl = kList;
    rank.RankValTyp = 0;
    rank.RankCnt = 10;
    rank.RankOthers = true;
    def.AddRnkInfo(0, rank);
}

ClsDatAnz salesSearch()
{
    ClsDatAnz def;
    def.Title = QStringLiteral("売上明細の検索");
    def.Description = QStringLiteral("得意先名と売上日で売上明細を探します。");
    def.TableName = kList;
    def.Mode = 1;
    def.RecsPerPage = 50;
    def.MaxRecs = 0; // no read limit: the count covers every row
    addFieldColumn(def, kList, QStringLiteral("売上日"), QStringLiteral("DATE"));
    addFieldColumn(def, kList, QStringLiteral("伝票番号"), QStringLiteral("INTEGER"));
    addFieldColumn(def, kList, QStringLiteral("得意先名"), QStringLiteral("STRING"), {}, 2880);
    addFieldColumn(def, kList, QStringLiteral("商品名"), QStringLiteral("STRING"), {}, 2880);
    addFieldColumn(def, kList, QStringLiteral("数量"), QStringLiteral("INTEGER"), {}, 800);
    addFieldColumn(def, kList, QStringLiteral("単価"), QStringLiteral("CURRENCY"));
    addFieldColumn(def, kList, QStringLiteral("金額"), QStringLiteral("CURRENCY"));
    addFieldColumn(def, kList, QStringLiteral("備考"), QStringLiteral("STRING"));
    // The codes are hidden columns: the lookups fill them and show the names.
    for (const QString &code : {QStringLiteral("得意先コード"), QStringLiteral("商品コード")})
        addFieldColumn(def, kList, code, QStringLiteral("STRING"), {}, 960)->Visible = 0;
    def.AddSelInfo(0, condition(kList, QStringLiteral("得意先名"), QStringLiteral("STRING"), 7));
    ClsDatAnzSel day = condition(kList, QStringLiteral("売上日"), QStringLiteral("DATE"), 0);
    day.RtvWinFileNm = QStringLiteral("@CALENDER");
    def.AddSelInfo(0, day);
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
    def.Description = QStringLiteral("支店と得意先ごとに月別の売上を小計します。");
    def.TableName = kList;
    def.Mode = 2;
    def.MaxRecs = 0; // no read limit: totals cover every row
    addFieldColumn(def, kList, QStringLiteral("支店名"), QStringLiteral("STRING"));
    addFieldColumn(def, kList, QStringLiteral("得意先名"), QStringLiteral("STRING"), {}, 2880);
    addFieldColumn(def, kList, QStringLiteral("売上年月"), QStringLiteral("STRING"));
    addFieldColumn(def, kList, QStringLiteral("数量"), QStringLiteral("INTEGER"));
    addFieldColumn(def, kList, QStringLiteral("金額"), QStringLiteral("CURRENCY"));
    sumOf(def, kList + QStringLiteral(".数量"));
    sumOf(def, kList + QStringLiteral(".金額"));
    def.AddSelInfo(0, condition(kList, QStringLiteral("売上日"), QStringLiteral("DATE"), 0));
    def.AddSrtInfo(0, sortKey(kList, QStringLiteral("支店名"), 1, true, true));
    def.AddSrtInfo(0, sortKey(kList, QStringLiteral("得意先名"), 1, true, true));
    def.AddSrtInfo(0, sortKey(kList, QStringLiteral("売上年月"), 1, false, false));
    addDemoAnalyses(def);
    return def;
}

ClsDatAnz grossProfit()
{
    const QString lines = QStringLiteral("売上明細");
    const QString products = QStringLiteral("商品");
    ClsDatAnz def;
    def.Title = QStringLiteral("商品別粗利");
    def.Description = QStringLiteral("売上金額から原価を引いた粗利を式項目で求めます。");
    def.TableName = QStringLiteral("売上明細 INNER JOIN 商品 ON 売上明細.[商品コード] = 商品.[商品コード]");
    def.Mode = 2;
    def.MaxRecs = 0; // no read limit: totals cover every row
    addFieldColumn(def, products, QStringLiteral("商品名"), QStringLiteral("STRING"), {}, 2880);
    addFieldColumn(def, lines, QStringLiteral("数量"), QStringLiteral("INTEGER"));
    addFieldColumn(def, lines, QStringLiteral("金額"), QStringLiteral("CURRENCY"),
                   QStringLiteral("売上金額"));
    addFieldColumn(def, products, QStringLiteral("原価"), QStringLiteral("CURRENCY"));
    addFormulaColumn(def, QStringLiteral("粗利"), QStringLiteral("{売上金額}~-~{数量}~*~{原価}"),
                     QStringLiteral("NUMBER"));
    if (auto col = def.ColInfo(QStringLiteral(".粗利"))) {
        col->FormatString = QStringLiteral("#,###");
        col->Align = 2;
    }
    sumOf(def, lines + QStringLiteral(".数量"));
    sumOf(def, lines + QStringLiteral(".金額"));
    def.AddSrtInfo(0, sortKey(products, QStringLiteral("商品名"), 1, true, true));
    return def;
}

ClsDatAnz lastYearByBranch()
{
    ClsDatAnz def;
    def.Title = QStringLiteral("前年の支店別売上");
    def.Description = QStringLiteral("前年の売上を支店を選んで表示します。");
    def.TableName = kList;
    def.Mode = 1;
    def.RecsPerPage = 100;
    def.MaxRecs = 0; // no read limit: the count covers every row
    addFieldColumn(def, kList, QStringLiteral("売上日"), QStringLiteral("DATE"));
    addFieldColumn(def, kList, QStringLiteral("支店名"), QStringLiteral("STRING"));
    addFieldColumn(def, kList, QStringLiteral("担当者名"), QStringLiteral("STRING"));
    addFieldColumn(def, kList, QStringLiteral("得意先名"), QStringLiteral("STRING"), {}, 2880);
    addFieldColumn(def, kList, QStringLiteral("金額"), QStringLiteral("CURRENCY"));
    ClsDatAnzSel period = condition(kList, QStringLiteral("売上日"), QStringLiteral("DATE"), 0);
    period.DftValue1 = QStringLiteral("@前年初");
    period.DftValue2 = QStringLiteral("@前年末");
    def.AddSelInfo(0, period);
    ClsDatAnzSel branch = condition(kList, QStringLiteral("支店名"), QStringLiteral("STRING"), 3);
    branch.ListValue =
        QStringLiteral("札幌支店\t仙台支店\t東京本店\t横浜支店\t名古屋支店\t大阪支店\t広島支店\t福岡支店");
    branch.DftValue1 = QStringLiteral("東京本店");
    def.AddSelInfo(0, branch);
    def.AddSrtInfo(0, sortKey(kList, QStringLiteral("売上日"), 1, false, false));
    return def;
}
} // namespace

bool MakeDemoDefinitions(const QString &folder, QString *error)
{
    if (!makeOwnerOnlyFolder(folder)) {
        if (error)
            *error = QStringLiteral("フォルダーを作成できません: %1").arg(folder);
        return false;
    }
    const std::pair<const char *, ClsDatAnz (*)()> reports[] = {
        {"売上明細の検索.azd", salesSearch}, {"支店・得意先別売上集計.azd", branchCustomerAnalysis},
        {"商品別粗利.azd", grossProfit},     {"前年の支店別売上.azd", lastYearByBranch},
        {"得意先.AZW", customerLookup},      {"商品.AZW", productLookup},
    };
    for (const auto &[name, make] : reports) {
        ClsDatAnz def = make();
        const QString path = QDir(folder).filePath(QString::fromUtf8(name));
        def.FileName = path;
        const DefSaveResult saved = def.Save(path);
        if (!saved) {
            if (error)
                *error = saved.message;
            return false;
        }
    }
    return true;
}

} // namespace orvalis
