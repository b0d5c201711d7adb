// Reading and writing a definition through its key/value table.
#include "ClsDatAnz.h"
#include "definition/FieldVocabulary.h"

#include "definition/DefFile.h"
#include "definition/DefNumber.h"
#include "query/MdlFormat.h"
#include "shell/AppVersion.h"
#include "shell/SafeFileWriter.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

namespace orvalis
{
namespace
{
// The qint16 and qint32 limits held as qint64, so they can be passed as the min and max bounds
// that defLeadingWhole and defStrictWhole take for every integer key.
constexpr qint64 kInt16Min = std::numeric_limits<qint16>::min();
constexpr qint64 kInt16Max = std::numeric_limits<qint16>::max();
constexpr qint64 kInt32Min = std::numeric_limits<qint32>::min();
constexpr qint64 kInt32Max = std::numeric_limits<qint32>::max();

// Rankings size their arrays from counts in the file. A saved file holds at
// least one row per indexed member, so counts beyond the rows mean damage;
// the slack keeps hand-made files with a few missing keys readable.
constexpr qint64 kRankingCountSlack = 1024;

// Section numbers are zero-padded to at least two digits, so 1 gives "01" and "COL" + numbered(1)
// is "COL01"; 123 gives "123", since the width is a minimum and never cuts.
QString numbered(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Writes booleans as "1" or "0"; SectionReader::on reads back true only for the exact text "1", so
// these two texts round-trip.
QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Reads the keys of one section.
class SectionReader
{
public:
    // Binds one section of the table for the helpers below; the table is held by reference and
    // must outlive the reader, and error may be null, in which case failures give no text.
    SectionReader(const DefTable &table, QString section, QString *error)
        : m_table(table), m_section(std::move(section)), m_error(error)
    {
    }

    // Every other reader goes through this lookup, so a missing key always yields dflt before any
    // number parsing.
    QString text(const QString &name, const QString &dflt = {}) const
    {
        return VsFGetIni(m_section, name, dflt, m_table);
    }
    // Only the exact text "1" counts as on; "true", " 1" or "2" all read as off, and a missing key
    // uses dflt.
    bool on(const QString &name, const QString &dflt) const { return text(name, dflt) == QLatin1String("1"); }
    // Lenient: whatever defLeadingWhole makes of the text within the qint16 bounds, so a damaged
    // value still yields a number and never fails the load.
    qint16 int16(const QString &name, const QString &dflt) const
    {
        return qint16(defLeadingWhole(text(name, dflt), kInt16Min, kInt16Max));
    }
    // Same lenient reading as int16 but with the qint32 bounds, used for widths, paper size, page
    // counts and row heights.
    qint32 int32(const QString &name, const QString &dflt) const
    {
        return qint32(defLeadingWhole(text(name, dflt), kInt32Min, kInt32Max));
    }
    // The whole text must be a number; false (with the reason) otherwise.
    bool strictInt16(const QString &name, const QString &dflt, qint16 &out) const
    {
        // Fails when the whole text is not a number within qint16, so "1x" or "99999" is refused
        // rather than cut down; out keeps its old value on failure.
        const std::optional<qint64> value = defStrictWhole(text(name, dflt), kInt16Min, kInt16Max);
        if (!value) {
            if (m_error)
                *m_error = defKey(m_section, name) + QStringLiteral(" is not a number");
            return false;
        }
        out = qint16(*value);
        return true;
    }

private:
    const DefTable &m_table;
    QString m_section;
    QString *m_error;
};

// Fills every field of a condition except SrcName, which the caller already took from the key
// readList probes; the FldType default matches a new column's default.
void readSel(const SectionReader &r, ClsDatAnzSel &sel)
{
    sel.TblName = r.text(QStringLiteral("TBLNAME"));
    sel.DspName = r.text(QStringLiteral("DSPNAME"));
    sel.FldType = r.text(QStringLiteral("FLDTYPE"), fieldTypeText(FieldType::String));
    sel.FormatString = r.text(QStringLiteral("FORMAT"));
    sel.Width = r.int32(QStringLiteral("WIDTH"), QStringLiteral("0"));
    sel.Align = r.int16(QStringLiteral("ALIGN"), QStringLiteral("0"));
    sel.SelKind = r.int16(QStringLiteral("SELKIND"), QStringLiteral("1"));
    sel.DftValue1 = r.text(QStringLiteral("DFTVALUE1"));
    sel.DftValue2 = r.text(QStringLiteral("DFTVALUE2"));
    sel.ListValue = r.text(QStringLiteral("LISTVALUE"));
    sel.RtvWinFileNm = r.text(QStringLiteral("RTVWINFILENM"));
    sel.RtvWinRtnTbl = r.text(QStringLiteral("RTVWINRTNTBL"));
    sel.RtvWinRtnFld = r.text(QStringLiteral("RTVWINRTNFLD"));
    sel.RtvWinDspTbl = r.text(QStringLiteral("RTVWINDSPTBL"));
    sel.RtvWinDspFld = r.text(QStringLiteral("RTVWINDSPFLD"));
    // An empty default, so a missing HISINPFLG reads as off.
    sel.HisInpFlg = r.on(QStringLiteral("HISINPFLG"), QString());
    // A freshly loaded condition starts with its current values equal to the stored defaults; only
    // the defaults are written back by writeSel.
    sel.CurValue1 = sel.DftValue1;
    sel.CurValue2 = sel.DftValue2;
}

// Reads one print setting from the sections "MARGIN" + suffix and "PAPER" + suffix, for example
// "MARGIN2" and "PAPER2" for graphs; the reset first gives any field read by none of these keys
// its class default.
bool readPrnSet(const DefTable &table, const QString &suffix, ClsPrnSet &prn, QString *error)
{
    prn = ClsPrnSet();
    const SectionReader margin(table, QStringLiteral("MARGIN") + suffix, error);
    prn.MarginTop = margin.text(QStringLiteral("TOP"), QStringLiteral("25mm"));
    prn.MarginLeft = margin.text(QStringLiteral("LEFT"), QStringLiteral("20mm"));
    prn.MarginBottom = margin.text(QStringLiteral("BOTTOM"), QStringLiteral("20mm"));
    prn.MarginRight = margin.text(QStringLiteral("RIGHT"), QStringLiteral("20mm"));
    const SectionReader paper(table, QStringLiteral("PAPER") + suffix, error);
    prn.PaperSize = paper.int32(QStringLiteral("PAPERSIZE"), QStringLiteral("0"));
    // Orientation is the one strict key here: a non-number fails the whole load, with the error
    // naming the PAPER key.
    if (!paper.strictInt16(QStringLiteral("ORIENTATION"), QStringLiteral("1"), prn.Orientation))
        return false;
    prn.PageFit = paper.text(QStringLiteral("PAGEFIT"), QStringLiteral("1"));
    return true;
}

// The mirror of readSel plus SRCNAME, the key readList uses to find the entry; CurValue1 and
// CurValue2 are not stored.
void writeSel(DefTable &t, const QString &s, const ClsDatAnzSel &sel)
{
    VsFPutIni(s, QStringLiteral("SRCNAME"), sel.SrcName, t);
    VsFPutIni(s, QStringLiteral("TBLNAME"), sel.TblName, t);
    VsFPutIni(s, QStringLiteral("DSPNAME"), sel.DspName, t);
    VsFPutIni(s, QStringLiteral("FLDTYPE"), sel.FldType, t);
    VsFPutIni(s, QStringLiteral("FORMAT"), sel.FormatString, t);
    VsFPutIni(s, QStringLiteral("WIDTH"), QString::number(sel.Width), t);
    VsFPutIni(s, QStringLiteral("ALIGN"), QString::number(sel.Align), t);
    VsFPutIni(s, QStringLiteral("SELKIND"), QString::number(sel.SelKind), t);
    VsFPutIni(s, QStringLiteral("DFTVALUE1"), sel.DftValue1, t);
    VsFPutIni(s, QStringLiteral("DFTVALUE2"), sel.DftValue2, t);
    VsFPutIni(s, QStringLiteral("LISTVALUE"), sel.ListValue, t);
    VsFPutIni(s, QStringLiteral("RTVWINFILENM"), sel.RtvWinFileNm, t);
    VsFPutIni(s, QStringLiteral("RTVWINRTNTBL"), sel.RtvWinRtnTbl, t);
    VsFPutIni(s, QStringLiteral("RTVWINRTNFLD"), sel.RtvWinRtnFld, t);
    VsFPutIni(s, QStringLiteral("RTVWINDSPTBL"), sel.RtvWinDspTbl, t);
    VsFPutIni(s, QStringLiteral("RTVWINDSPFLD"), sel.RtvWinDspFld, t);
    VsFPutIni(s, QStringLiteral("HISINPFLG"), flag(sel.HisInpFlg), t);
}

// The mirror of readPrnSet: same sections, same keys, so a saved print setting reads back
// unchanged.
void writePrnSet(DefTable &t, const QString &suffix, const ClsPrnSet &prn)
{
    const QString margin = QStringLiteral("MARGIN") + suffix;
    VsFPutIni(margin, QStringLiteral("TOP"), prn.MarginTop, t);
    VsFPutIni(margin, QStringLiteral("LEFT"), prn.MarginLeft, t);
    VsFPutIni(margin, QStringLiteral("BOTTOM"), prn.MarginBottom, t);
    VsFPutIni(margin, QStringLiteral("RIGHT"), prn.MarginRight, t);
    const QString paper = QStringLiteral("PAPER") + suffix;
    VsFPutIni(paper, QStringLiteral("PAPERSIZE"), QString::number(prn.PaperSize), t);
    VsFPutIni(paper, QStringLiteral("ORIENTATION"), QString::number(prn.Orientation), t);
    VsFPutIni(paper, QStringLiteral("PAGEFIT"), prn.PageFit, t);
}

// A list ends at the first number whose first key is missing; "!" stands for
// the missing key. Calls read(section) for each entry; false when read fails
// or the list outgrows its 16-bit count.
template <typename ReadEntry>
bool readList(const DefTable &table, const QString &prefix, const QString &firstKey, QString *error,
              ReadEntry read)
{
    // Sections are probed as prefix + "01", "02" and so on; the first number whose firstKey is
    // absent ends the list, so entries after a gap are never read.
    for (int n = 1;; ++n) {
        const QString section = prefix + numbered(n);
        // The value of the first key is handed to read as well, which saves the entry readers a
        // second lookup of SRCNAME, RANKLSTNAME or CRSLSTNAME.
        const QString first = VsFGetIni(section, firstKey, QStringLiteral("!"), table);
        if (first == QLatin1String("!"))
            return true;
        // The limit is checked only once an entry exists at n, so a list of exactly kMaxCount
        // entries loads; the column list's limit is applied to every list read here.
        if (n > DefRecordList<ClsDatAnzCol>::kMaxCount) {
            if (error)
                *error = QStringLiteral("more than %1 entries in the %2 list")
                             .arg(DefRecordList<ClsDatAnzCol>::kMaxCount)
                             .arg(prefix);
            return false;
        }
        // A failing entry stops the list at once and leaves whatever error text read set.
        if (!read(section, first))
            return false;
    }
}

// Panel condition 201 and hidden condition 1 share the keys "SEL201_...",
// 210 and 10 share "SEL210_..." and so on. Reading the panel list runs up to
// the number after its last entry, so hidden conditions next to 200 or more
// panel conditions would come back as panel conditions.
bool conditionKeysCollide(int panelCount, int hiddenCount)
{
    // Panel conditions are read up to number panelCount + 1, so a collision needs that probe to
    // reach "SEL201": 200 panel conditions probe 201 and clash with any hidden one (true), 199
    // probe 200, which no hidden key matches (false), since hidden numbers start at 1.
    return hiddenCount >= 1 && panelCount + 1 >= 201;
}

// Texts that become part of a statement hold no control character but the
// line breaks and tabs of a hand-written FROM part: a NUL cuts the
// statement where drivers hand it on (the WHERE clause after it was lost),
// and the others have no place in names or values either.
bool statementTextsClean(const ClsDatAnz &def, QString *error)
{
    // Refuses C0 controls other than tab, LF and CR, and DEL. The error gives the key, the code as
    // four hex digits and a 1-based position: a NUL at index 4 reports U+0000 at character 5.
    const auto clean = [error](const QString &section, const QString &name, const QString &text) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0x7F) {
                if (error)
                    *error = QStringLiteral("%1: a control character (U+%2) at character %3")
                                 .arg(defKey(section, name))
                                 .arg(int(c), 4, 16, QLatin1Char('0'))
                                 .arg(i + 1);
                return false;
            }
        }
        return true;
    };
    // Checked keys: the select list and FROM text, both names of every column and sort record, and
    // both names and both default values of the conditions in both lists, each reported under the
    // section name it is written to.
    const QString qry = QStringLiteral("QRY");
    if (!clean(qry, QStringLiteral("SQLCMD"), def.SqlCmd) ||
        !clean(qry, QStringLiteral("TABLE"), def.TableName))
        return false;
    const QString src = QStringLiteral("SRCNAME"), tbl = QStringLiteral("TBLNAME");
    for (int i = 1; i <= def.ColCount(); ++i) {
        const QString s = QStringLiteral("COL") + numbered(i);
        const auto col = def.ColInfo(i);
        if (!clean(s, src, col->SrcName) || !clean(s, tbl, col->TblName))
            return false;
    }
    // One loop for both condition lists; info maps a 1-based number to a record, so SelInfo and
    // SelInfo2 share the same checks.
    const auto sels = [&](const QString &prefix, int count, auto info) {
        for (int i = 1; i <= count; ++i) {
            const QString s = prefix + numbered(i);
            const auto sel = info(i);
            if (!clean(s, src, sel->SrcName) || !clean(s, tbl, sel->TblName) ||
                !clean(s, QStringLiteral("DFTVALUE1"), sel->DftValue1) ||
                !clean(s, QStringLiteral("DFTVALUE2"), sel->DftValue2))
                return false;
        }
        return true;
    };
    if (!sels(QStringLiteral("SEL"), def.SelCount(), [&](int i) { return def.SelInfo(i); }) ||
        !sels(QStringLiteral("SEL2"), def.SelCount2(), [&](int i) { return def.SelInfo2(i); }))
        return false;
    for (int i = 1; i <= def.SrtCount(); ++i) {
        const QString s = QStringLiteral("SRT") + numbered(i);
        const auto srt = def.SrtInfo(i);
        if (!clean(s, src, srt->SrcName) || !clean(s, tbl, srt->TblName))
            return false;
    }
    return true;
}
} // namespace

// When the file is read, the caller's table is left holding its content afterwards, whether or not
// parsing succeeds.
bool ClsDatAnz::Load(DefTable &table, bool skipFile, QString *error)
{
    if (!skipFile && !FileName.isEmpty()) {
        if (!readDefTableFile(FileName, table, error))
            return false;
    }
    // Parsing fills a fresh object, so a failure at any key leaves this definition exactly as it
    // was; the move below replaces every field and list in one step.
    ClsDatAnz loaded;
    if (!loaded.readFrom(table, error))
        return false;
    // readFrom sets neither field, so both are carried over; SQLWhere is never stored, so
    // reloading must not lose it.
    loaded.FileName = FileName;
    loaded.SQLWhere = SQLWhere;
    *this = std::move(loaded);
    return true;
}

// The work table is discarded on return, so only the definition keeps what was read.
bool ClsDatAnz::Load(QString *error)
{
    DefTable table;
    return Load(table, false, error);
}

// Runs inside readFrom after columns and both condition lists are read, the only records it
// checks; the first text over its bound stops the check.
bool ClsDatAnz::withinBounds(QString *error) const
{
    // Returns true when the text is too long, the opposite of the outer result, and writes the
    // error only then.
    const auto tooLong = [error](const QString &key, qsizetype length, qsizetype limit) {
        if (length <= limit)
            return false;
        if (error)
            *error =
                QStringLiteral("%1: %2 characters, more than the %3 allowed").arg(key).arg(length).arg(limit);
        return true;
    };
    const QString format = QStringLiteral("FORMAT");
    // The select list and FROM text share kMaxSqlTextLength; the format strings below use
    // kMaxFormatLength.
    if (tooLong(defKey(QStringLiteral("QRY"), QStringLiteral("SQLCMD")), SqlCmd.size(), kMaxSqlTextLength) ||
        tooLong(defKey(QStringLiteral("QRY"), QStringLiteral("TABLE")), TableName.size(), kMaxSqlTextLength))
        return false;
    for (int i = 1; i <= ColCount(); ++i)
        if (tooLong(defKey(QStringLiteral("COL") + numbered(i), format), ColInfo(i)->FormatString.size(),
                    kMaxFormatLength))
            return false;
    for (int i = 1; i <= SelCount(); ++i)
        if (tooLong(defKey(QStringLiteral("SEL") + numbered(i), format), SelInfo(i)->FormatString.size(),
                    kMaxFormatLength))
            return false;
    for (int i = 1; i <= SelCount2(); ++i)
        if (tooLong(defKey(QStringLiteral("SEL2") + numbered(i), format), SelInfo2(i)->FormatString.size(),
                    kMaxFormatLength))
            return false;
    return true;
}

// Runs on a fresh object only (see Load), so add needs no clearing first. Order: APP, QRY,
// columns, conditions, length bounds, sorts, control-character check, rankings, crosses, print
// settings, ETC; each check follows the reading of the records it covers.
bool ClsDatAnz::readFrom(const DefTable &table, QString *error)
{
    const SectionReader app(table, QStringLiteral("APP"), error);
    Title = app.text(QStringLiteral("TITLE"));
    Description = app.text(QStringLiteral("DESCRIPTION"));
    const SectionReader qry(table, QStringLiteral("QRY"), error);
    SqlCmd = qry.text(QStringLiteral("SQLCMD"));
    TableName = qry.text(QStringLiteral("TABLE"));
    Mode = qry.int16(QStringLiteral("MODE"), QStringLiteral("2"));
    RecsPerPage = qry.int32(QStringLiteral("RECSPERPAGE"), QStringLiteral("20"));
    // The read limit is stored as a 32-bit number; the window accepts up to kMaxRecsLimit.
    MaxRecs = qint32(defLeadingWhole(qry.text(QStringLiteral("MAXRECS"), QStringLiteral("10000")), 0,
                                     ClsDatAnz::kMaxRecsLimit));

    const QString srcName = QStringLiteral("SRCNAME");
    // Columns go through AddColInfo, so the case-insensitive key index is built as they load;
    // "T.a" and "t.A" in two sections count as the same column.
    bool ok =
        readList(table, QStringLiteral("COL"), srcName, error, [&](const QString &s, const QString &first) {
            const SectionReader r(table, s, error);
            auto col = std::make_shared<ClsDatAnzCol>();
            col->SrcName = first;
            col->TblName = r.text(QStringLiteral("TBLNAME"));
            col->DspName = r.text(QStringLiteral("DSPNAME"));
            col->FldType = r.text(QStringLiteral("FLDTYPE"), fieldTypeText(FieldType::String));
            col->FormatString = r.text(QStringLiteral("FORMAT"));
            col->FormulaString = r.text(QStringLiteral("FORMULA"));
            col->Width = r.int32(QStringLiteral("WIDTH"), QStringLiteral("0"));
            col->Align = r.int16(QStringLiteral("ALIGN"), QStringLiteral("0"));
            col->Visible = r.int16(QStringLiteral("VISIBLE"), QStringLiteral("0"));
            col->Position = r.int16(QStringLiteral("POSITION"), QStringLiteral("0"));
            col->ToTalFlg = r.int16(QStringLiteral("TOTALFLG"), QStringLiteral("0"));
            // A null result here is reported as a duplicate key, the case a loaded column can hit,
            // with the section and the key in the text.
            if (AddColInfo(col))
                return true;
            if (error)
                *error =
                    s + QStringLiteral(": the column ") + col->Key() + QStringLiteral(" is already present");
            return false;
        });
    if (!ok)
        return false;

    // Both condition lists use the same reader; add with position 0 appends, so numbers 1, 2, 3 in
    // the file become list positions 1, 2, 3.
    const auto readSels = [&](const QString &prefix, DefRecordList<ClsDatAnzSel> &list) {
        return readList(table, prefix, srcName, error, [&](const QString &s, const QString &first) {
            auto sel = std::make_shared<ClsDatAnzSel>();
            sel->SrcName = first;
            readSel(SectionReader(table, s, error), *sel);
            list.add(0, sel);
            return true;
        });
    };
    // Both lists must be read before withinBounds, which checks their format strings along with
    // the columns'.
    if (!readSels(QStringLiteral("SEL"), m_sels) || !readSels(QStringLiteral("SEL2"), m_sels2))
        return false;
    if (!withinBounds(error))
        return false;

    // SORTTYP is strict with default "1": a missing key gives 1, a non-number fails the load
    // naming that key.
    ok = readList(table, QStringLiteral("SRT"), srcName, error, [&](const QString &s, const QString &first) {
        const SectionReader r(table, s, error);
        auto srt = std::make_shared<ClsDatAnzSrt>();
        srt->SrcName = first;
        srt->TblName = r.text(QStringLiteral("TBLNAME"));
        if (!r.strictInt16(QStringLiteral("SORTTYP"), QStringLiteral("1"), srt->SortTyp))
            return false;
        srt->Grouping = r.on(QStringLiteral("GROUPING"), QStringLiteral("0"));
        srt->Total = r.on(QStringLiteral("TOTAL"), QStringLiteral("0"));
        m_srts.add(0, srt);
        return true;
    });
    if (!ok || !statementTextsClean(*this, error))
        return false;

    // Caps the slots rankings may ask for at the table's rows plus the slack; a 50-row table gives
    // 1074, so one ranking with DSPCNTMAX 30000 fails here before Inz sizes anything.
    qint64 rankingBudget = table.rowCount() + kRankingCountSlack;
    ok = readList(
        table, QStringLiteral("RNK"), QStringLiteral("RANKLSTNAME"), error,
        [&](const QString &s, const QString &first) {
            const SectionReader r(table, s, error);
            auto rnk = std::make_shared<ClsRanking>();
            rnk->RankLstNam = first;
            rnk->DspCntMax = r.int16(QStringLiteral("DSPCNTMAX"), QStringLiteral("0"));
            rnk->GrpCntMax = r.int16(QStringLiteral("GRPCNTMAX"), QStringLiteral("0"));
            rnk->ValCntMax = r.int16(QStringLiteral("VALCNTMAX"), QStringLiteral("0"));
            // Negative counts subtract nothing; the slot loops below never run for them either.
            rankingBudget -= std::max<qint64>(rnk->DspCntMax, 0) + std::max<qint64>(rnk->GrpCntMax, 0) +
                             std::max<qint64>(rnk->ValCntMax, 0);
            if (rankingBudget < 0) {
                if (error)
                    *error = s + QStringLiteral(": the counts exceed what the file holds");
                return false;
            }
            // Called after the three counts are read and checked against the budget, since the
            // arrays are sized from them.
            rnk->Inz();
            // A number that is no whole number is kept by name, so
            // that the setting is refused instead of run with 0.
            const auto whole = [&](const QString &key, const QString &dflt, qint64 min, qint64 max) {
                const QString text = r.text(key, dflt);
                if (const std::optional<qint64> value = defStrictWhole(text, min, max))
                    return *value;
                if (!text.trimmed().isEmpty())
                    rnk->UnreadNumbers.append({key, text});
                return defLeadingWhole(text, min, max);
            };
            // Slot numbers follow the file from 1 to each count, with keys such as "DSPNAM01" and
            // "DSPNAMTBL01".
            for (int j = 1; j <= rnk->DspCntMax; ++j) {
                rnk->DspNam(j) = r.text(QStringLiteral("DSPNAM") + numbered(j));
                rnk->DspNamTbl(j) = r.text(QStringLiteral("DSPNAMTBL") + numbered(j));
            }
            for (int j = 1; j <= rnk->GrpCntMax; ++j) {
                rnk->GrpNam(j) = r.text(QStringLiteral("GRPNAM") + numbered(j));
                rnk->GrpNamTbl(j) = r.text(QStringLiteral("GRPNAMTBL") + numbered(j));
            }
            for (int j = 1; j <= rnk->ValCntMax; ++j) {
                rnk->ValNam(j) = r.text(QStringLiteral("VALNAM") + numbered(j));
                rnk->ValNamTbl(j) = r.text(QStringLiteral("VALNAMTBL") + numbered(j));
                rnk->ValFmtStr(j) = r.text(QStringLiteral("VALFMTSTR") + numbered(j));
                rnk->ValTyp(j) = qint16(
                    whole(QStringLiteral("VALTYP") + numbered(j), QStringLiteral("0"), kInt16Min, kInt16Max));
            }
            rnk->RankCnt =
                qint32(whole(QStringLiteral("RANKCNT"), QStringLiteral("0"), kInt32Min, kInt32Max));
            rnk->RankDescending = r.on(QStringLiteral("RANKDESCENDING"), QStringLiteral("0"));
            rnk->RankFldNam = r.text(QStringLiteral("RANKFLDNAM"));
            rnk->RankFldNamTbl = r.text(QStringLiteral("RANKFLDNAMTBL"));
            rnk->RankOthers = r.on(QStringLiteral("RANKOTHERS"), QStringLiteral("1"));
            // No default text, so a missing RANKVALTYP is blank and never recorded in
            // UnreadNumbers.
            rnk->RankValTyp = qint16(whole(QStringLiteral("RANKVALTYP"), QString(), kInt16Min, kInt16Max));
            // Called once every field and slot is read, just before the ranking is added.
            rnk->NormaliseSlots();
            m_rnks.add(0, rnk);
            return true;
        });
    if (!ok)
        return false;

    // Each cross setting is initialised before its keys are read, then gets exactly two group and
    // display slots numbered 0 and 1, keys "GRPNAM00" and "GRPNAM01".
    ok = readList(table, QStringLiteral("CRS"), QStringLiteral("CRSLSTNAME"), error,
                  [&](const QString &s, const QString &first) {
                      const SectionReader r(table, s, error);
                      auto crs = std::make_shared<ClsCross>();
                      crs->Inz();
                      crs->CrsLstNam = first;
                      crs->ValNam = r.text(QStringLiteral("VALNAM"));
                      crs->ValTbl = r.text(QStringLiteral("VALTBL"));
                      crs->ValFmtStr = r.text(QStringLiteral("VALFMTSTR"));
                      for (int j = 0; j <= 1; ++j) {
                          const QString number = numbered(j);
                          crs->GrpNam(j) = r.text(QStringLiteral("GRPNAM") + number);
                          crs->GrpTbl(j) = r.text(QStringLiteral("GRPTBL") + number);
                          crs->DspNam(j) = r.text(QStringLiteral("DSPNAM") + number);
                          crs->DspTbl(j) = r.text(QStringLiteral("DSPTBL") + number);
                      }
                      m_crss.add(0, crs);
                      return true;
                  });
    if (!ok)
        return false;

    // Suffixes "", "2" and "3" select the row-list, graph and cross-table print sections; the same
    // suffixes are written by PutToTable.
    if (!readPrnSet(table, QString(), PrnSet, error) ||
        !readPrnSet(table, QStringLiteral("2"), PrnSetGraph, error) ||
        !readPrnSet(table, QStringLiteral("3"), PrnSetCross, error))
        return false;

    const SectionReader etc(table, QStringLiteral("ETC"), error);
    RowHeight = etc.int32(QStringLiteral("ROWHEIGHT"), QStringLiteral("0"));
    // The default is RowHeight's own text, so a file without ROWHEIGHTFIXED gets RowHeight, not 0.
    RowHeightFixed = etc.int32(QStringLiteral("ROWHEIGHTFIXED"), QString::number(RowHeight));
    RowHeightTotal = etc.int32(QStringLiteral("ROWHEIGHTTOTAL"), QStringLiteral("230"));
    WordWrap = etc.on(QStringLiteral("WORDWRAP"), QStringLiteral("1"));
    FontSizeFg = etc.int16(QStringLiteral("FONTSIZEFG"), QStringLiteral("1"));
    OutLineLvl = etc.int16(QStringLiteral("OUTLINELVL"), QStringLiteral("0"));
    HideFixedLefts = etc.on(QStringLiteral("HIDEFIXEDLEFTS"), QStringLiteral("0"));
    FrozenCols = etc.int16(QStringLiteral("FROZENCOLS"), QStringLiteral("0"));
    return true;
}

// Writes keys in the file order readFrom expects, with every list numbered from 1 without gaps so
// readList reads each back to its last entry.
void ClsDatAnz::PutToTable(DefTable &t, const QString &dateText) const
{
    const QString proj = QStringLiteral("//");
    VsFPutIni(proj, QStringLiteral("PROJ"), appName(), t);
    // The version text is the program's name and its number.
    VsFPutIni(proj, QStringLiteral("VERS"), appVersionText().section(QLatin1Char(' '), -1), t);
    VsFPutIni(proj, QStringLiteral("DATE"), dateText, t);

    VsFPutIni(QStringLiteral("APP"), QStringLiteral("TITLE"), Title, t);
    VsFPutIni(QStringLiteral("APP"), QStringLiteral("DESCRIPTION"), Description, t);
    const QString qry = QStringLiteral("QRY");
    VsFPutIni(qry, QStringLiteral("SQLCMD"), SqlCmd, t);
    VsFPutIni(qry, QStringLiteral("TABLE"), TableName, t);
    VsFPutIni(qry, QStringLiteral("MODE"), QString::number(Mode), t);
    VsFPutIni(qry, QStringLiteral("RECSPERPAGE"), QString::number(RecsPerPage), t);
    VsFPutIni(qry, QStringLiteral("MAXRECS"), QString::number(MaxRecs), t);

    // Columns are indexed directly in the 0-based m_cols, hence n - 1; the other lists use the
    // 1-based at of DefRecordList.
    for (int n = 1; n <= m_cols.size(); ++n) {
        const ClsDatAnzCol &col = *m_cols.at(n - 1);
        const QString s = QStringLiteral("COL") + numbered(n);
        VsFPutIni(s, QStringLiteral("SRCNAME"), col.SrcName, t);
        VsFPutIni(s, QStringLiteral("TBLNAME"), col.TblName, t);
        VsFPutIni(s, QStringLiteral("DSPNAME"), col.DspName, t);
        VsFPutIni(s, QStringLiteral("FLDTYPE"), col.FldType, t);
        VsFPutIni(s, QStringLiteral("FORMAT"), col.FormatString, t);
        VsFPutIni(s, QStringLiteral("FORMULA"), col.FormulaString, t);
        VsFPutIni(s, QStringLiteral("WIDTH"), QString::number(col.Width), t);
        VsFPutIni(s, QStringLiteral("ALIGN"), QString::number(col.Align), t);
        VsFPutIni(s, QStringLiteral("VISIBLE"), QString::number(col.Visible), t);
        VsFPutIni(s, QStringLiteral("POSITION"), QString::number(col.Position), t);
        VsFPutIni(s, QStringLiteral("TOTALFLG"), QString::number(col.ToTalFlg), t);
    }
    // Hidden conditions use prefix "SEL2", whose keys can clash with panel numbers of 201 and up;
    // Save refuses such a definition before writing.
    for (int n = 1; n <= m_sels.count(); ++n)
        writeSel(t, QStringLiteral("SEL") + numbered(n), *m_sels.at(n));
    for (int n = 1; n <= m_sels2.count(); ++n)
        writeSel(t, QStringLiteral("SEL2") + numbered(n), *m_sels2.at(n));
    for (int n = 1; n <= m_srts.count(); ++n) {
        const ClsDatAnzSrt &srt = *m_srts.at(n);
        const QString s = QStringLiteral("SRT") + numbered(n);
        VsFPutIni(s, QStringLiteral("SRCNAME"), srt.SrcName, t);
        VsFPutIni(s, QStringLiteral("TBLNAME"), srt.TblName, t);
        VsFPutIni(s, QStringLiteral("SORTTYP"), QString::number(srt.SortTyp), t);
        VsFPutIni(s, QStringLiteral("GROUPING"), flag(srt.Grouping), t);
        VsFPutIni(s, QStringLiteral("TOTAL"), flag(srt.Total), t);
    }
    // Slot loops run to the stored counts, writing exactly the keys readFrom reads back for the
    // same counts.
    for (int n = 1; n <= m_rnks.count(); ++n) {
        const ClsRanking &rnk = *m_rnks.at(n);
        const QString s = QStringLiteral("RNK") + numbered(n);
        VsFPutIni(s, QStringLiteral("RANKLSTNAME"), rnk.RankLstNam, t);
        VsFPutIni(s, QStringLiteral("DSPCNTMAX"), QString::number(rnk.DspCntMax), t);
        VsFPutIni(s, QStringLiteral("GRPCNTMAX"), QString::number(rnk.GrpCntMax), t);
        VsFPutIni(s, QStringLiteral("VALCNTMAX"), QString::number(rnk.ValCntMax), t);
        for (int j = 1; j <= rnk.DspCntMax; ++j) {
            VsFPutIni(s, QStringLiteral("DSPNAM") + numbered(j), rnk.DspNam(j), t);
            VsFPutIni(s, QStringLiteral("DSPNAMTBL") + numbered(j), rnk.DspNamTbl(j), t);
        }
        for (int j = 1; j <= rnk.GrpCntMax; ++j) {
            VsFPutIni(s, QStringLiteral("GRPNAM") + numbered(j), rnk.GrpNam(j), t);
            VsFPutIni(s, QStringLiteral("GRPNAMTBL") + numbered(j), rnk.GrpNamTbl(j), t);
        }
        for (int j = 1; j <= rnk.ValCntMax; ++j) {
            VsFPutIni(s, QStringLiteral("VALNAM") + numbered(j), rnk.ValNam(j), t);
            VsFPutIni(s, QStringLiteral("VALNAMTBL") + numbered(j), rnk.ValNamTbl(j), t);
            VsFPutIni(s, QStringLiteral("VALFMTSTR") + numbered(j), rnk.ValFmtStr(j), t);
            VsFPutIni(s, QStringLiteral("VALTYP") + numbered(j), QString::number(rnk.ValTyp(j)), t);
        }
        VsFPutIni(s, QStringLiteral("RANKCNT"), QString::number(rnk.RankCnt), t);
        VsFPutIni(s, QStringLiteral("RANKDESCENDING"), flag(rnk.RankDescending), t);
        VsFPutIni(s, QStringLiteral("RANKFLDNAM"), rnk.RankFldNam, t);
        VsFPutIni(s, QStringLiteral("RANKFLDNAMTBL"), rnk.RankFldNamTbl, t);
        VsFPutIni(s, QStringLiteral("RANKOTHERS"), flag(rnk.RankOthers), t);
        VsFPutIni(s, QStringLiteral("RANKVALTYP"), QString::number(rnk.RankValTyp), t);
    }
    // Cross slots 0 and 1 are always written, matching the fixed pair readFrom reads.
    for (int n = 1; n <= m_crss.count(); ++n) {
        const ClsCross &crs = *m_crss.at(n);
        const QString s = QStringLiteral("CRS") + numbered(n);
        VsFPutIni(s, QStringLiteral("CRSLSTNAME"), crs.CrsLstNam, t);
        VsFPutIni(s, QStringLiteral("VALNAM"), crs.ValNam, t);
        VsFPutIni(s, QStringLiteral("VALTBL"), crs.ValTbl, t);
        VsFPutIni(s, QStringLiteral("VALFMTSTR"), crs.ValFmtStr, t);
        for (int j = 0; j <= 1; ++j) {
            VsFPutIni(s, QStringLiteral("GRPNAM") + numbered(j), crs.GrpNam(j), t);
            VsFPutIni(s, QStringLiteral("GRPTBL") + numbered(j), crs.GrpTbl(j), t);
            VsFPutIni(s, QStringLiteral("DSPNAM") + numbered(j), crs.DspNam(j), t);
            VsFPutIni(s, QStringLiteral("DSPTBL") + numbered(j), crs.DspTbl(j), t);
        }
    }
    // The print settings come after all lists, as in readFrom.
    writePrnSet(t, QString(), PrnSet);
    writePrnSet(t, QStringLiteral("2"), PrnSetGraph);
    writePrnSet(t, QStringLiteral("3"), PrnSetCross);

    const QString etc = QStringLiteral("ETC");
    VsFPutIni(etc, QStringLiteral("ROWHEIGHT"), QString::number(RowHeight), t);
    VsFPutIni(etc, QStringLiteral("ROWHEIGHTFIXED"), QString::number(RowHeightFixed), t);
    VsFPutIni(etc, QStringLiteral("ROWHEIGHTTOTAL"), QString::number(RowHeightTotal), t);
    VsFPutIni(etc, QStringLiteral("WORDWRAP"), flag(WordWrap), t);
    VsFPutIni(etc, QStringLiteral("FONTSIZEFG"), QString::number(FontSizeFg), t);
    VsFPutIni(etc, QStringLiteral("OUTLINELVL"), QString::number(OutLineLvl), t);
    VsFPutIni(etc, QStringLiteral("HIDEFIXEDLEFTS"), flag(HideFixedLefts), t);
    VsFPutIni(etc, QStringLiteral("FROZENCOLS"), QString::number(FrozenCols), t);
}

// Leaves FileName unchanged even when a different fileName is given. Every failure gets the same
// fixed title and a message of the target followed by the reason.
DefSaveResult ClsDatAnz::Save(DefTable &table, const QString &fileName)
{
    const QString target = fileName.isEmpty() ? FileName : fileName;
    const auto failed = [&target](const QString &reason) {
        return DefSaveResult{false, QStringLiteral("登録ｴﾗｰ"),
                             target + QStringLiteral(" の登録に失敗しました。") + reason};
    };
    // An empty target fails before the table is touched, as does a key collision below, so the
    // caller's table stays intact on these failures.
    if (target.isEmpty())
        return failed(QStringLiteral("ファイル名がありません。"));
    if (conditionKeysCollide(m_sels.count(), m_sels2.count()))
        return failed(QStringLiteral("検索条件が多すぎます。"));
    // Rows left from an earlier use of the table would be written too and
    // could extend a list when the file is read again.
    table.clear();
    // The save time fills the "//" DATE row, formatted as year/month/day and 24-hour time.
    PutToTable(table, QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    QString reason;
    // The encoded table is written through writeFileAtomically; its reason text is appended to the
    // message on failure.
    if (!writeFileAtomically(target, encodeDefTable(table), false, &reason))
        return failed(reason);
    // A default DefSaveResult has ok true and empty texts.
    return {};
}

// Uses a private work table, which is discarded once the file is written.
DefSaveResult ClsDatAnz::Save(const QString &fileName)
{
    DefTable table;
    return Save(table, fileName);
}

} // namespace orvalis
