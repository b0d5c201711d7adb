#include "DemoDefinitions.h"

#include "definition/ClsDatAnz.h"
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

void sumOf(ClsDatAnz &def, const QString &key)
{
    if (auto col = def.ColInfo(key))
        col->ToTalFlg = 1;
}

ClsDatAnz salesSearch()
{
    ClsDatAnz def;
    def.Title = QStringLiteral("売上明細の検索");
    def.Description = QStringLiteral("得意先名と売上日で売上明細を探します。");
    def.TableName = kList;
    def.Mode = 1;
    def.RecsPerPage = 50;
    addFieldColumn(def, kList, QStringLiteral("売上日"), QStringLiteral("DATE"));
    addFieldColumn(def, kList, QStringLiteral("伝票番号"), QStringLiteral("INTEGER"));
    addFieldColumn(def, kList, QStringLiteral("得意先名"), QStringLiteral("STRING"), {}, 2880);
    addFieldColumn(def, kList, QStringLiteral("商品名"), QStringLiteral("STRING"), {}, 2880);
    addFieldColumn(def, kList, QStringLiteral("数量"), QStringLiteral("INTEGER"), {}, 800);
    addFieldColumn(def, kList, QStringLiteral("単価"), QStringLiteral("CURRENCY"));
    addFieldColumn(def, kList, QStringLiteral("金額"), QStringLiteral("CURRENCY"));
    addFieldColumn(def, kList, QStringLiteral("備考"), QStringLiteral("STRING"));
    def.AddSelInfo(0, condition(kList, QStringLiteral("得意先名"), QStringLiteral("STRING"), 7));
    def.AddSelInfo(0, condition(kList, QStringLiteral("売上日"), QStringLiteral("DATE"), 0));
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
    def.MaxRecs = 32767;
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
    def.MaxRecs = 32767;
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
        {"売上明細の検索.azd", salesSearch},
        {"支店・得意先別売上集計.azd", branchCustomerAnalysis},
        {"商品別粗利.azd", grossProfit},
        {"前年の支店別売上.azd", lastYearByBranch},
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
