/*
 * Test helpers for definition round trips. fillEveryMember fills a ClsDatAnz, and its column,
 * condition, sort, ranking and cross records, with values chosen to differ from a fresh object.
 * describeDefinition flattens those same members into "name=value" strings, so two definitions
 * compare as plain string lists. The awkward texts mix tabs, CR/LF, backslashes, literal
 * backslash-n and backslash-t sequences, wide characters and an emoji, so escaping in the file is
 * exercised by ordinary members. readBytes and writeBytes give raw file access for tests that
 * inspect or plant file contents.
 */
#include "DefinitionFixture.h"

#include <QFile>

namespace orvalis::test
{

// The tag comes first so that each member's text differs. NUL and U+0001 are appended as QChar
// values after the literal. The text ends in a trailing space after two line breaks, so any
// trimming or line splitting on save or load shows up in a comparison.
QString awkwardText(const QString &tag)
{
    return tag + QStringLiteral(" a\tb\r\nc\\d~e\\n\\t 日本語ｶﾀｶﾅ 😀 ! ") + QChar(0) + QChar(1) +
           QStringLiteral("\n\n末尾 ");
}

// Used for source names, table names and default values that the load checks as statement text,
// where NUL and U+0001 would make the load fail.
QString awkwardStatementText(const QString &tag)
{
    return tag + QStringLiteral(" a\tb\r\nc\\d~e\\n\\t 日本語ｶﾀｶﾅ 😀 ! \n\n末尾 ");
}

namespace
{
// The value is taken as is, so an embedded line break stays inside one list entry. The comparison
// is per element, never of joined text.
QString line(const QString &name, const QString &value)
{
    return name + QLatin1Char('=') + value;
}
// Numbers and bools take this overload and are written in decimal, so a bool shows as "0" or "1".
QString line(const QString &name, qint64 value)
{
    return line(name, QString::number(value));
}

// Called once for each of the three print settings, with the prefix keeping their lines apart.
void describePrnSet(QStringList &out, const QString &name, const ClsPrnSet &p)
{
    out << line(name + QStringLiteral(".MarginTop"), p.MarginTop)
        << line(name + QStringLiteral(".MarginLeft"), p.MarginLeft)
        << line(name + QStringLiteral(".MarginBottom"), p.MarginBottom)
        << line(name + QStringLiteral(".MarginRight"), p.MarginRight)
        << line(name + QStringLiteral(".PaperSize"), p.PaperSize)
        << line(name + QStringLiteral(".Orientation"), p.Orientation)
        << line(name + QStringLiteral(".PageFit"), p.PageFit);
}

// Shared by both condition lists, so SelInfo and SelInfo2 records produce lines of the same shape.
void describeSel(QStringList &out, const QString &n, const ClsDatAnzSel &s)
{
    out << line(n + QStringLiteral(".SrcName"), s.SrcName) << line(n + QStringLiteral(".TblName"), s.TblName)
        << line(n + QStringLiteral(".DspName"), s.DspName) << line(n + QStringLiteral(".FldType"), s.FldType)
        << line(n + QStringLiteral(".FormatString"), s.FormatString)
        << line(n + QStringLiteral(".Width"), s.Width) << line(n + QStringLiteral(".Align"), s.Align)
        << line(n + QStringLiteral(".SelKind"), s.SelKind)
        << line(n + QStringLiteral(".DftValue1"), s.DftValue1)
        << line(n + QStringLiteral(".DftValue2"), s.DftValue2)
        << line(n + QStringLiteral(".CurValue1"), s.CurValue1)
        << line(n + QStringLiteral(".CurValue2"), s.CurValue2)
        << line(n + QStringLiteral(".ListValue"), s.ListValue)
        << line(n + QStringLiteral(".RtvWinFileNm"), s.RtvWinFileNm)
        << line(n + QStringLiteral(".RtvWinRtnTbl"), s.RtvWinRtnTbl)
        << line(n + QStringLiteral(".RtvWinRtnFld"), s.RtvWinRtnFld)
        << line(n + QStringLiteral(".RtvWinDspTbl"), s.RtvWinDspTbl)
        << line(n + QStringLiteral(".RtvWinDspFld"), s.RtvWinDspFld)
        << line(n + QStringLiteral(".HisInpFlg"), s.HisInpFlg);
}

// The seed only moves Width, so the three conditions the fixture builds get widths 1441, 1442 and
// 1443. TblName and DftValue1 use the statement variant because the load checks them for control
// characters, while DspName carries the full awkward text. ListValue holds real tabs that the file
// must escape.
ClsDatAnzSel makeSel(const QString &tag, qint16 seed)
{
    ClsDatAnzSel s;
    s.SrcName = tag + QStringLiteral("Src");
    s.TblName = awkwardStatementText(tag + QStringLiteral("Tbl"));
    s.DspName = awkwardText(tag + QStringLiteral("Dsp"));
    s.FldType = QStringLiteral("DATE");
    s.FormatString = QStringLiteral("yyyy/mm/dd");
    s.Width = 1440 + seed;
    s.Align = 2;
    s.SelKind = 0;
    s.DftValue1 = awkwardStatementText(tag + QStringLiteral("D1"));
    s.DftValue2 = QStringLiteral("@TODAY");
    // The current values copy the defaults, so a round trip also checks that both pairs are stored
    // and not derived from each other.
    s.CurValue1 = s.DftValue1;
    s.CurValue2 = s.DftValue2;
    s.ListValue = QStringLiteral("A\tB\tC");
    s.RtvWinFileNm = QStringLiteral("@CALENDER");
    s.RtvWinRtnTbl = tag + QStringLiteral("RT");
    s.RtvWinRtnFld = tag + QStringLiteral("RF");
    s.RtvWinDspTbl = tag + QStringLiteral("DT");
    s.RtvWinDspFld = tag + QStringLiteral("DF");
    s.HisInpFlg = true;
    return s;
}
} // namespace

// Lines come in a fixed order: scalars, the three print settings, then each list in index order.
// Every list is indexed from 1 up to its count.
QStringList describeDefinition(const ClsDatAnz &d)
{
    QStringList out;
    out << line(QStringLiteral("Title"), d.Title) << line(QStringLiteral("Description"), d.Description)
        << line(QStringLiteral("SqlCmd"), d.SqlCmd) << line(QStringLiteral("TableName"), d.TableName)
        << line(QStringLiteral("Mode"), d.Mode) << line(QStringLiteral("RecsPerPage"), d.RecsPerPage)
        << line(QStringLiteral("MaxRecs"), d.MaxRecs) << line(QStringLiteral("RowHeight"), d.RowHeight)
        << line(QStringLiteral("RowHeightFixed"), d.RowHeightFixed)
        << line(QStringLiteral("RowHeightTotal"), d.RowHeightTotal)
        << line(QStringLiteral("WordWrap"), d.WordWrap) << line(QStringLiteral("FontSizeFg"), d.FontSizeFg)
        << line(QStringLiteral("OutLineLvl"), d.OutLineLvl)
        << line(QStringLiteral("HideFixedLefts"), d.HideFixedLefts)
        << line(QStringLiteral("FrozenCols"), d.FrozenCols);
    describePrnSet(out, QStringLiteral("PrnSet"), d.PrnSet);
    describePrnSet(out, QStringLiteral("PrnSetGraph"), d.PrnSetGraph);
    describePrnSet(out, QStringLiteral("PrnSetCross"), d.PrnSetCross);
    for (int i = 1; i <= d.ColCount(); ++i) {
        const ClsDatAnzCol &c = *d.ColInfo(i);
        // Prefixes here are unpadded (Col1, Col2), unlike the two-digit keys of the file, so this
        // output doesn't depend on the file's key format.
        const QString n = QStringLiteral("Col%1").arg(i);
        out << line(n + QStringLiteral(".SrcName"), c.SrcName)
            << line(n + QStringLiteral(".TblName"), c.TblName)
            << line(n + QStringLiteral(".DspName"), c.DspName)
            << line(n + QStringLiteral(".FldType"), c.FldType)
            << line(n + QStringLiteral(".FormatString"), c.FormatString)
            << line(n + QStringLiteral(".FormulaString"), c.FormulaString)
            << line(n + QStringLiteral(".Width"), c.Width) << line(n + QStringLiteral(".Align"), c.Align)
            << line(n + QStringLiteral(".Visible"), c.Visible)
            << line(n + QStringLiteral(".Position"), c.Position)
            << line(n + QStringLiteral(".ToTalFlg"), c.ToTalFlg);
    }
    for (int i = 1; i <= d.SelCount(); ++i)
        describeSel(out, QStringLiteral("Sel%1").arg(i), *d.SelInfo(i));
    for (int i = 1; i <= d.SelCount2(); ++i)
        describeSel(out, QStringLiteral("Sel2_%1").arg(i), *d.SelInfo2(i));
    for (int i = 1; i <= d.SrtCount(); ++i) {
        const ClsDatAnzSrt &s = *d.SrtInfo(i);
        const QString n = QStringLiteral("Srt%1").arg(i);
        out << line(n + QStringLiteral(".SrcName"), s.SrcName)
            << line(n + QStringLiteral(".TblName"), s.TblName)
            << line(n + QStringLiteral(".SortTyp"), s.SortTyp)
            << line(n + QStringLiteral(".Grouping"), s.Grouping)
            << line(n + QStringLiteral(".Total"), s.Total);
    }
    for (int i = 1; i <= d.RnkCount(); ++i) {
        const ClsRanking &r = *d.RnkInfo(i);
        const QString n = QStringLiteral("Rnk%1").arg(i);
        out << line(n + QStringLiteral(".RankLstNam"), r.RankLstNam)
            << line(n + QStringLiteral(".GrpCntMax"), r.GrpCntMax)
            << line(n + QStringLiteral(".DspCntMax"), r.DspCntMax)
            << line(n + QStringLiteral(".ValCntMax"), r.ValCntMax);
        // The number of slot lines follows the record's own counts, so GrpCntMax 2 gives GrpNam1,
        // GrpNamTbl1, GrpNam2 and GrpNamTbl2. A changed count therefore changes the list length
        // and fails the comparison.
        for (int j = 1; j <= r.GrpCntMax; ++j)
            out << line(n + QStringLiteral(".GrpNam%1").arg(j), r.GrpNam(j))
                << line(n + QStringLiteral(".GrpNamTbl%1").arg(j), r.GrpNamTbl(j));
        for (int j = 1; j <= r.DspCntMax; ++j)
            out << line(n + QStringLiteral(".DspNam%1").arg(j), r.DspNam(j))
                << line(n + QStringLiteral(".DspNamTbl%1").arg(j), r.DspNamTbl(j));
        for (int j = 1; j <= r.ValCntMax; ++j)
            out << line(n + QStringLiteral(".ValNam%1").arg(j), r.ValNam(j))
                << line(n + QStringLiteral(".ValNamTbl%1").arg(j), r.ValNamTbl(j))
                << line(n + QStringLiteral(".ValFmtStr%1").arg(j), r.ValFmtStr(j))
                << line(n + QStringLiteral(".ValTyp%1").arg(j), r.ValTyp(j));
        out << line(n + QStringLiteral(".RankCnt"), r.RankCnt)
            << line(n + QStringLiteral(".RankDescending"), r.RankDescending)
            << line(n + QStringLiteral(".RankFldNam"), r.RankFldNam)
            << line(n + QStringLiteral(".RankFldNamTbl"), r.RankFldNamTbl)
            << line(n + QStringLiteral(".RankValTyp"), r.RankValTyp)
            << line(n + QStringLiteral(".RankOthers"), r.RankOthers);
    }
    for (int i = 1; i <= d.CrsCount(); ++i) {
        const ClsCross &c = *d.CrsInfo(i);
        const QString n = QStringLiteral("Crs%1").arg(i);
        out << line(n + QStringLiteral(".CrsLstNam"), c.CrsLstNam)
            << line(n + QStringLiteral(".ValNam"), c.ValNam) << line(n + QStringLiteral(".ValTbl"), c.ValTbl)
            << line(n + QStringLiteral(".ValFmtStr"), c.ValFmtStr);
        // A cross record always has exactly two slots, numbered 0 and 1.
        for (int j = 0; j <= 1; ++j)
            out << line(n + QStringLiteral(".GrpNam%1").arg(j), c.GrpNam(j))
                << line(n + QStringLiteral(".GrpTbl%1").arg(j), c.GrpTbl(j))
                << line(n + QStringLiteral(".DspNam%1").arg(j), c.DspNam(j))
                << line(n + QStringLiteral(".DspTbl%1").arg(j), c.DspTbl(j));
    }
    return out;
}

void fillEveryMember(ClsDatAnz &d)
{
    d.Title = awkwardText(QStringLiteral("Title"));
    d.Description = awkwardText(QStringLiteral("Description"));
    d.SqlCmd = QStringLiteral("Orders.[No],Orders.[Qty]");
    // The FROM text keeps a CR/LF pair, which statement text is allowed to hold.
    d.TableName = QStringLiteral("Orders INNER JOIN Items\r\nON Orders.[Item]=Items.[Item]");
    d.Mode = 1;
    d.RecsPerPage = 0;
    // Edge values: RecsPerPage 0 and MaxRecs at the 16-bit maximum. RowHeightTotal is negative.
    d.MaxRecs = 32767;
    d.RowHeight = 300;
    d.RowHeightFixed = 450;
    d.RowHeightTotal = -5;
    d.WordWrap = false;
    d.FontSizeFg = 2;
    d.OutLineLvl = 3;
    d.HideFixedLefts = true;
    d.FrozenCols = 4;
    // The tag prefixes each margin so the three print settings never hold the same texts.
    // Orientation 0 and PageFit "0" differ from the defaults of 1 that an empty definition writes.
    const auto prn = [](const QString &tag, qint32 paper, qint16 orientation) {
        ClsPrnSet p;
        p.MarginTop = tag + QStringLiteral("1mm");
        p.MarginLeft = tag + QStringLiteral("2cm");
        p.MarginBottom = tag + QStringLiteral("3in");
        p.MarginRight = tag + QStringLiteral("4pt");
        p.PaperSize = paper;
        p.Orientation = orientation;
        p.PageFit = QStringLiteral("0");
        return p;
    };
    d.PrnSet = prn(QStringLiteral("a"), 9, 0);
    d.PrnSetGraph = prn(QStringLiteral("b"), 8, 0);
    d.PrnSetCross = prn(QStringLiteral("c"), 13, 0);

    // Column 3 has no table name, a NUMBER type and a formula. Column 2 has Visible 2. Position
    // runs 3, 2, 1 against the index order. Columns are looked up by "table.source", so column 1
    // is found as "SCOTT|ORDERS." plus its source name, and column 3 as "." plus its source name.
    for (qint16 i = 1; i <= 3; ++i) {
        ClsDatAnzCol c;
        c.SrcName = awkwardStatementText(QStringLiteral("Src%1").arg(i));
        c.TblName = i == 3 ? QString() : QStringLiteral("SCOTT|ORDERS");
        c.DspName = QStringLiteral("数量_合計%1").arg(i);
        c.FldType = i == 3 ? QStringLiteral("NUMBER") : QStringLiteral("CURRENCY");
        c.FormatString = QStringLiteral("#,###.##");
        c.FormulaString = i == 3 ? QStringLiteral("[Qty]~*~[Price]~\r\n") : QString();
        c.Width = 1000 * i;
        c.Align = 1;
        c.Visible = qint16(i == 2 ? 2 : 1);
        c.Position = qint16(4 - i);
        c.ToTalFlg = 7;
        d.AddColInfo(c);
    }
    // Two conditions go into the first list and one into the second, with seeds 1 to 3 keeping
    // their widths apart.
    d.AddSelInfo(0, makeSel(QStringLiteral("P1"), 1));
    d.AddSelInfo(0, makeSel(QStringLiteral("P2"), 2));
    d.AddSelInfo2(0, makeSel(QStringLiteral("H1"), 3));
    // SortTyp runs 1 to 3. Grouping is on for sorts 1 and 3, and Total only for sort 2, so the two
    // flags are never equal within a record.
    for (qint16 i = 1; i <= 3; ++i) {
        ClsDatAnzSrt s;
        s.SrcName = QStringLiteral("S%1").arg(i);
        s.TblName = awkwardStatementText(QStringLiteral("ST"));
        s.SortTyp = i;
        s.Grouping = i != 2;
        s.Total = i == 2;
        d.AddSrtInfo(0, s);
    }
    // The two rankings differ in GrpCntMax (1 and 2). Inz() runs once the three counts are set and
    // before any slot is assigned, and then the slots are filled for exactly those counts.
    for (qint16 i = 1; i <= 2; ++i) {
        ClsRanking r;
        r.RankLstNam = awkwardText(QStringLiteral("Rank%1").arg(i));
        r.GrpCntMax = i;
        r.DspCntMax = 2;
        r.ValCntMax = 3;
        r.Inz();
        for (int j = 1; j <= r.GrpCntMax; ++j) {
            r.GrpNam(j) = QStringLiteral("G%1").arg(j);
            r.GrpNamTbl(j) = QStringLiteral("GT%1").arg(j);
        }
        for (int j = 1; j <= r.DspCntMax; ++j) {
            r.DspNam(j) = QStringLiteral("D%1").arg(j);
            r.DspNamTbl(j) = QStringLiteral("DT%1").arg(j);
        }
        for (int j = 1; j <= r.ValCntMax; ++j) {
            r.ValNam(j) = QStringLiteral("V%1").arg(j);
            r.ValNamTbl(j) = QStringLiteral("VT%1").arg(j);
            r.ValFmtStr(j) = QStringLiteral("#,##%1").arg(j);
            r.ValTyp(j) = qint16(j + 3);
        }
        // RankCnt gets 100001 and 100002, beyond the 16-bit range.
        r.RankCnt = 100000 + i;
        r.RankDescending = false;
        r.RankFldNam = QStringLiteral("V2");
        r.RankFldNamTbl = QStringLiteral("VT2");
        r.RankValTyp = 5;
        r.RankOthers = true;
        d.AddRnkInfo(0, r);
    }
    // A single cross record, with both of its slots 0 and 1 filled.
    ClsCross c;
    c.CrsLstNam = awkwardText(QStringLiteral("Cross"));
    c.ValNam = QStringLiteral("Qty");
    c.ValTbl = QStringLiteral("Orders");
    c.ValFmtStr = QStringLiteral("#,###");
    for (int j = 0; j <= 1; ++j) {
        c.GrpNam(j) = QStringLiteral("G%1").arg(j);
        c.GrpTbl(j) = QStringLiteral("GT%1").arg(j);
        c.DspNam(j) = QStringLiteral("D%1").arg(j);
        c.DspTbl(j) = QStringLiteral("DT%1").arg(j);
    }
    d.AddCrsInfo(0, c);
}

// A file that can't be opened reads as an empty array rather than as an error.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The file is truncated first. When it can't be opened, nothing is written and the caller isn't
// told.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

} // namespace orvalis::test
