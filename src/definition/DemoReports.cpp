/*
 * Builds two demo report definitions in code and saves each as a file in a given folder unless a
 * file of that name is already there. The local helpers fill condition and sort records and hand
 * them to the definition's AddSelInfo and AddSrtInfo with position 0. Each report function returns
 * a complete ClsDatAnz, which MakeDemoReports pairs with its file name and saves in table order.
 */
#include "definition/DemoReports.h"

#include "definition/ClsDatAnz.h"
#include "definition/DefBuilder.h"
#include "formula/MdlCalc.h"

#include <QDir>
#include <QFileInfo>

namespace orvalis
{

namespace
{

void addCondition(ClsDatAnz &def, const QString &table, const QString &field, const QString &fldType,
                  qint16 selKind, const QString &dft1 = {}, const QString &dft2 = {})
{
    ClsDatAnzSel sel;
    sel.TblName = table;
    sel.SrcName = field;
    sel.DspName = field;
    sel.FldType = fldType;
    sel.SelKind = selKind;
    // Only date conditions get an edit format; every other type keeps an empty one.
    sel.FormatString = fldType == QLatin1String("DATE") ? QStringLiteral("YYYY/MM/DD") : QString();
    // Every condition gets the same width, whatever its column's width.
    sel.Width = 1600;
    sel.DftValue1 = dft1;
    sel.DftValue2 = dft2;
    def.AddSelInfo(0, sel);
}

void addSort(ClsDatAnz &def, const QString &table, const QString &field, bool grouping, bool total)
{
    ClsDatAnzSrt srt;
    srt.TblName = table;
    srt.SrcName = field;
    // Every sort record gets sort type 1; only grouping and subtotal vary.
    srt.SortTyp = 1;
    srt.Grouping = grouping;
    srt.Total = total;
    def.AddSrtInfo(0, srt);
}

ClsDatAnz salesLines()
{
    const QString v = QStringLiteral("売上一覧");
    ClsDatAnz def;
    def.Title = QStringLiteral("売上明細一覧");
    def.Description = QStringLiteral("売上伝票の明細を支店別・商品分類別に表示します。");
    // The view name is the definition's table and is passed as the table of every column,
    // condition and sort record.
    def.TableName = v;
    def.Mode = 1;
    def.RecsPerPage = 100;
    def.MaxRecs = 10000;
    addFieldColumn(def, v, QStringLiteral("支店名"), QStringLiteral("STRING"), {}, 1400);
    addFieldColumn(def, v, QStringLiteral("分類名"), QStringLiteral("STRING"), QStringLiteral("商品_分類"),
                   1400);
    addFieldColumn(def, v, QStringLiteral("売上日"), QStringLiteral("DATE"), {}, 1300);
    addFieldColumn(def, v, QStringLiteral("伝票番号"), QStringLiteral("INTEGER"), QStringLiteral("伝票_番号"),
                   900);
    addFieldColumn(def, v, QStringLiteral("得意先名"), QStringLiteral("STRING"), {}, 2600);
    addFieldColumn(def, v, QStringLiteral("担当者名"), QStringLiteral("STRING"), {}, 1200);
    addFieldColumn(def, v, QStringLiteral("商品名"), QStringLiteral("STRING"), {}, 2400);
    // ToTalFlg 1 is TotalSum, so quantity and amount are the summed columns.
    addFieldColumn(def, v, QStringLiteral("数量"), QStringLiteral("INTEGER"), {}, 800)->ToTalFlg = 1;
    addFieldColumn(def, v, QStringLiteral("単価"), QStringLiteral("CURRENCY"), {}, 1100);
    addFieldColumn(def, v, QStringLiteral("金額"), QStringLiteral("CURRENCY"), {}, 1400)->ToTalFlg = 1;
    addCondition(def, v, QStringLiteral("売上日"), QStringLiteral("DATE"), 0, QStringLiteral("2025/04/01"),
                 QStringLiteral("2025/04/30"));
    addCondition(def, v, QStringLiteral("支店名"), QStringLiteral("STRING"), 7);
    addCondition(def, v, QStringLiteral("分類名"), QStringLiteral("STRING"), 7);
    addSort(def, v, QStringLiteral("支店名"), true, true);
    addSort(def, v, QStringLiteral("分類名"), true, true);
    addSort(def, v, QStringLiteral("売上日"), false, false);
    return def;
}

ClsDatAnz customerYears()
{
    const QString v = QStringLiteral("得意先別年間売上");
    ClsDatAnz def;
    def.Title = QStringLiteral("得意先別年間売上");
    def.Description = QStringLiteral("得意先ごとの年間売上と伝票あたりの平均金額です。");
    def.TableName = v;
    def.Mode = 2;
    def.RecsPerPage = 50;
    def.MaxRecs = 10000;
    addFieldColumn(def, v, QStringLiteral("年度"), QStringLiteral("INTEGER"), {}, 800);
    addFieldColumn(def, v, QStringLiteral("得意先コード"), QStringLiteral("STRING"),
                   QStringLiteral("得意先_コード"), 1000);
    addFieldColumn(def, v, QStringLiteral("得意先名"), QStringLiteral("STRING"), {}, 2800);
    addFieldColumn(def, v, QStringLiteral("伝票数"), QStringLiteral("INTEGER"), {}, 900)->ToTalFlg = 1;
    addFieldColumn(def, v, QStringLiteral("売上金額"), QStringLiteral("CURRENCY"), {}, 1500)->ToTalFlg = 1;
    // The formula divides 売上金額 by 伝票数, naming the two columns by display name in braces; the
    // ToTalFlg 4 set below is TotalAverage.
    auto avg =
        addFormulaColumn(def, QStringLiteral("平均単価"), SplitFormula(QStringLiteral("{売上金額}/{伝票数}")),
                         QStringLiteral("NUMBER"), QStringLiteral("伝票_平均"), 1300);
    avg->FormatString = QStringLiteral("#,###");
    avg->Align = 2;
    avg->ToTalFlg = 4;
    addCondition(def, v, QStringLiteral("年度"), QStringLiteral("INTEGER"), 3, QStringLiteral("2025"));
    addCondition(def, v, QStringLiteral("得意先名"), QStringLiteral("STRING"), 7);
    addSort(def, v, QStringLiteral("年度"), true, true);
    addSort(def, v, QStringLiteral("得意先コード"), false, false);
    return def;
}

} // namespace

QString DemoReportFileName()
{
    return QStringLiteral("売上一覧.azd");
}

QStringList MakeDemoReports(const QString &folder, QString *error)
{
    QStringList written;
    // When the folder cannot be made, nothing is written and the returned list is empty; the
    // message goes to *error only when a pointer was given.
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("フォルダを作成できません: ") + folder;
        return written;
    }
    // Each entry pairs a file name with the function that builds its definition, so the first file
    // is always the one DemoReportFileName names.
    const std::pair<QString, ClsDatAnz (*)()> reports[] = {
        {DemoReportFileName(), &salesLines},
        {QStringLiteral("得意先別年間売上.azd"), &customerYears},
    };
    for (const auto &[name, make] : reports) {
        const QString path = QDir(folder).filePath(name);
        // An existing file is skipped without building its definition, and its path is not in the
        // result.
        if (QFileInfo::exists(path))
            continue;
        ClsDatAnz def = make();
        const DefSaveResult saved = def.Save(path);
        // The first failed save stops the loop: the list then holds only the files saved before
        // it, and later reports are not tried.
        if (!saved) {
            if (error)
                *error = saved.message;
            return written;
        }
        written.append(path);
    }
    return written;
}

} // namespace orvalis
