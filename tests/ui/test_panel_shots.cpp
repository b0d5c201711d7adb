// Pictures of the three panels as a user sees them, for looking at by eye:
// written only when ORVALIS_SHOT_DIR names a folder.
#include "definition/ClsDatAnz.h"
#include "report/ui/UJkn.h"
#include "report/ui/UKei.h"
#include "report/ui/USrt.h"

#include <QDir>
#include <QTabWidget>
#include <QtTest>

using namespace orvalis;

namespace
{
// Wraps QString::fromUtf8 so the Japanese literals below become QStrings without relying on the
// source file's local encoding.
QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}
} // namespace

class PanelShotsTest : public QObject
{
    Q_OBJECT

private slots:
    void grabThePanels()
    {
        // An unset or empty variable skips the test, so ordinary test runs write no pictures.
        const QString folder = qEnvironmentVariable("ORVALIS_SHOT_DIR");
        if (folder.isEmpty())
            QSKIP("ORVALIS_SHOT_DIR is not set");
        ClsDatAnz def;
        // Each row holds the source name, display name and field type of one column; the loop
        // below reads exactly six rows.
        const char *cols[][3] = {{"Branch", "支店名", "STRING"}, {"Day", "売上日", "DATE"},
                                 {"Qty", "数量", "INTEGER"},     {"Amount", "売上金額", "CURRENCY"},
                                 {"Staff", "担当者", "STRING"},  {"Memo", "備考", "STRING"}};
        for (int i = 0; i < 6; ++i) {
            ClsDatAnzCol c;
            c.TblName = S("T");
            c.SrcName = S(cols[i][0]);
            c.DspName = S(cols[i][1]);
            c.FldType = S(cols[i][2]);
            c.Visible = 1;
            // Positions are 1-based: i = 0 gives position 1, i = 5 gives 6.
            c.Position = qint16(i + 1);
            c.Width = 1500;
            // Only i == 3, the Amount (CURRENCY) column, gets the total flag.
            c.ToTalFlg = i == 3 ? 1 : 0;
            def.AddColInfo(c);
        }
        ClsDatAnzSel branch;
        branch.TblName = S("T");
        branch.SrcName = S("Branch");
        branch.DspName = S("支店名");
        branch.SelKind = 7;
        branch.HisInpFlg = true;
        branch.Width = 2000;
        branch.DftValue1 = S("東京");
        // Copying branch carries over TblName and any field not overridden below; staff and qty do
        // the same, so staff keeps branch's Width of 2000.
        ClsDatAnzSel day = branch;
        day.SrcName = S("Day");
        day.DspName = S("売上日");
        day.FldType = S("DATE");
        day.FormatString = S("YYYY/MM/DD");
        day.SelKind = 0;
        day.HisInpFlg = false;
        day.Width = 1400;
        day.DftValue1 = S("@当月初");
        day.DftValue2 = S("@当月末");
        day.RtvWinFileNm = S("@CALENDER");
        ClsDatAnzSel staff = branch;
        staff.SrcName = S("Staff");
        staff.DspName = S("担当者コード");
        staff.SelKind = 3;
        staff.HisInpFlg = false;
        staff.DftValue1 = S("0012");
        staff.RtvWinFileNm = S("Staff.azw");
        staff.RtvWinDspFld = S("Name");
        ClsDatAnzSel qty = branch;
        qty.SrcName = S("Qty");
        qty.DspName = S("数量");
        qty.FldType = S("INTEGER");
        qty.SelKind = 2;
        qty.HisInpFlg = false;
        qty.DftValue1 = S("10");
        // All four conditions go into slot 0 in this order: branch, day, staff, qty.
        for (const ClsDatAnzSel &s : {branch, day, staff, qty})
            def.AddSelInfo(0, s);
        ClsDatAnzSrt k1;
        k1.TblName = S("T");
        k1.SrcName = S("Branch");
        k1.Grouping = true;
        k1.Total = true;
        // k2 inherits Total = true from k1 and only turns Grouping off.
        ClsDatAnzSrt k2 = k1;
        k2.SrcName = S("Day");
        k2.SortTyp = 2;
        k2.Grouping = false;
        def.AddSrtInfo(0, k1);
        def.AddSrtInfo(0, k2);

        QTabWidget tabs;
        // The panels are created without a parent; addTab reparents them, so the tab widget
        // deletes them when it goes out of scope.
        auto *jkn = new UJkn;
        auto *kei = new UKei;
        auto *srt = new USrt;
        tabs.addTab(jkn, S(" 検索条件 "));
        tabs.addTab(kei, S(" 集計項目 "));
        tabs.addTab(srt, S(" 並び替え "));
        tabs.resize(760, 300);
        jkn->setDefinition(&def);
        jkn->Build(true);
        kei->setDefinition(&def);
        srt->setDefinition(&def);
        tabs.show();
        // Grabbing before the window is exposed could capture an unpainted window.
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        QDir().mkpath(folder);
        const char *names[] = {"panel-conditions.png", "panel-totals.png", "panel-sort.png"};
        // Index i matches names[i] because the tabs were added in that order.
        for (int i = 0; i < 3; ++i) {
            tabs.setCurrentIndex(i);
            QVERIFY(tabs.grab().save(QDir(folder).filePath(QLatin1String(names[i]))));
        }
        // After Inz the conditions tab is shown and saved again under a separate name.
        jkn->Inz();
        tabs.setCurrentIndex(0);
        QVERIFY(tabs.grab().save(QDir(folder).filePath(QStringLiteral("panel-conditions-empty.png"))));
    }
};

QTEST_MAIN(PanelShotsTest)
#include "test_panel_shots.moc"
