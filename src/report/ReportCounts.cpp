/*
 * Turns the state of a report run into the texts the window shows: the count and page labels, the
 * captions and states of the page buttons, the message of a run stopped at the read limit, the
 * message of a failed run, and the check of required panel conditions. Every function builds its
 * result only from its arguments and the definition it is given, so the window just copies the
 * results into its controls.
 */
#include "report/ReportCounts.h"
#include "query/SelKind.h"

#include "db/DbError.h"
#include "definition/ClsDatAnz.h"
#include "query/MdlFormat.h"

namespace orvalis
{

namespace
{
QString countText(qint64 n)
{
    // Zero is written as "0" directly rather than through the "###,###" format.
    return n == 0 ? QStringLiteral("0") : FormatValue(QVariant(n), QStringLiteral("###,###"));
}
} // namespace

ReportCounts ShowCountsTexts(ReportMode mode, qint64 totalCount, qint32 recsPerPage, int currentPage,
                             int pageCount, RunEnd end, qint64 readLimit, CountState count, bool more)
{
    ReportCounts c;
    // Before a run there is no count to wait for, so it counts as known.
    const bool known = count == CountState::Known || end == RunEnd::NotRun;
    // Before a run nothing has been counted; after one, no rows is "0".
    QString number = end == RunEnd::NotRun ? QString() : countText(totalCount);
    if (!known)
        number = count == CountState::Counting ? QStringLiteral("件数を数えています...")
                                               : QStringLiteral("不明（件数を数えられませんでした）");
    c.countLabel = QStringLiteral("該当件数: ") + number;
    if (end == RunEnd::Capped)
        c.countLabel +=
            QStringLiteral("（読込件数の上限 ") + countText(readLimit) + QStringLiteral(" 件で打ち切り）");
    else if (end == RunEnd::Interrupted)
        c.countLabel += QStringLiteral("（中止: 途中までの行）");
    if (mode == ReportMode::Search) {
        const QString n = FormatValue(QVariant(recsPerPage), QStringLiteral("####"));
        c.prevCaption = QStringLiteral("<前の") + n + QStringLiteral("件");
        c.nextCaption = QStringLiteral("次の") + n + QStringLiteral("件>");
        // With an unknown count the page label shows the current page over "…" while counting and
        // over "?" after a failed count. With a known count of zero pages the label stays empty.
        if (!known && currentPage > 0)
            c.pageLabel = FormatValue(QVariant(currentPage), QStringLiteral("####")) +
                          (count == CountState::Counting ? QStringLiteral("/…") : QStringLiteral("/?")) +
                          QStringLiteral(" ページを表示");
        else if (pageCount != 0)
            c.pageLabel = FormatValue(QVariant(currentPage), QStringLiteral("####")) + QLatin1Char('/') +
                          FormatValue(QVariant(pageCount), QStringLiteral("####")) +
                          QStringLiteral(" ページを表示");
    }
    // For example, page 1 of 3 disables the previous and first buttons and enables the next and
    // last ones.
    c.prevEnabled = c.firstEnabled = currentPage > 1;
    c.nextEnabled = c.lastEnabled = currentPage < pageCount;
    // Without a known count pageCount cannot be trusted, so the next button follows `more` alone.
    if (!known) {
        c.nextEnabled = more;
        // The last page waits for the count; without one it cannot be found.
        c.lastEnabled = more && count == CountState::Counting;
    }
    return c;
}

QString ReadLimitMessage(qint64 readLimit)
{
    return QStringLiteral("読込件数の上限（") + countText(readLimit) +
           QStringLiteral(" 件）に達したため、以降の行は読み込んでいません。") + QLatin1Char('\n') +
           QStringLiteral("件数と合計は読み込んだ行だけのものです。");
}

RunErrorText RunErrorMessage(const DbError &error)
{
    // A missing connection is a warning that asks the user to log in, and every other error shows
    // the database's own description.
    if (error.number == DbErrorNumber::NoOpenConnection)
        return {QStringLiteral("まずデータベースにログインしてください。"), true};
    return {QStringLiteral("次のエラーのため処理を続行することができません。\n") + error.description, false};
}

int MissingRequiredCondition(const ClsDatAnz &def)
{
    // Only conditions with HisInpFlg set are required. A range needs both bounds, and any other
    // operator needs the first value. The result is the 1-based position of the first gap.
    for (int i = 1; i <= def.SelCount(); ++i) {
        const auto sel = def.SelInfo(i);
        if (!sel->HisInpFlg)
            continue;
        const bool missing = sel->SelKind == SelRange ? (sel->CurValue1.isEmpty() || sel->CurValue2.isEmpty())
                                                      : sel->CurValue1.isEmpty();
        if (missing)
            return i;
    }
    return 0;
}

QString RequiredConditionMessage(const ClsDatAnz &def, int position)
{
    const auto sel = def.SelInfo(position);
    // An empty condition at that position gives the message without a name.
    return (sel ? sel->DspName : QString()) + QStringLiteral("は、必ず入力してください。");
}

} // namespace orvalis
