/*
 * Builds the condition panel's lookup callback, which takes one of three paths on each call: the
 * calendar dialog when the condition is bound to kCalendarBinding, SilentLookup when the request
 * is silent, and the FrmRtvWin window otherwise. The connection and caption are fetched through
 * their functions at call time, so a connection changed after the callback was made is the one
 * used. Each path returns true only when value (and display) were written.
 */
#include "lookup/ui/ConditionLookup.h"

#include "db/DbConnection.h"
#include "definition/ClsDatAnzSel.h"
#include "lookup/LookupPager.h"
#include "lookup/ui/FrmRtvWin.h"
#include "lookup/ui/FrmRtvWinCln.h"
#include "shell/ui/MessageSink.h"

namespace orvalis
{

UJkn::LookupHandler MakeConditionLookup(QWidget *window, std::function<DbConnection &()> connection,
                                        std::function<QString()> caption)
{
    return
        [=](const ClsDatAnzSel &sel, const UJkn::LookupRequest &request, QString *value, QString *display) {
            if (sel.RtvWinFileNm == QLatin1String(kCalendarBinding)) {
                // The calendar has no silent form, so a typed date returns false and leaves value
                // and display as they were.
                if (request.silent)
                    return false;
                FrmRtvWinCln calendar(window);
                calendar.setDate(request.value);
                calendar.exec();
                if (!calendar.poCmdOK)
                    return false;
                *value = calendar.poDate;
                // A calendar date has no display text; clearing drops any name left from an
                // earlier lookup.
                display->clear();
                return true;
            }
            DbConnection &cn = connection();
            if (request.silent) {
                // Typing a value fills its display text; a value no row
                // has says so there, rather than leaving the name blank.
                if (!cn.isOpen())
                    return false;
                QString error;
                const auto found = SilentLookup(cn, LookupBinding::of(sel), request.value, &error);
                // Any error is shown as a warning; only a lookup that found nothing without an
                // error writes the no-data message into display.
                if (!error.isEmpty())
                    showMessage(window, QMessageBox::Warning, caption(), error);
                if (!found) {
                    if (error.isEmpty())
                        *display = QStringLiteral("該当するデータがありません。");
                    // False tells the panel that no value was chosen; *value is left untouched.
                    return false;
                }
                *value = found->value;
                *display = found->display;
                return true;
            }
            if (!cn.isOpen()) {
                showMessage(window, QMessageBox::NoIcon, caption(),
                            QStringLiteral("まずデータベースに接続してください。"));
                return false;
            }
            FrmRtvWin lookup(cn, window);
            const LookupBinding b = LookupBinding::of(sel);
            lookup.piRtvWinFileName = b.file;
            lookup.piRtnTblName = b.rtnTbl;
            lookup.piRtnFldName = b.rtnFld;
            lookup.piDspTblName = b.dspTbl;
            lookup.piDspFldName = b.dspFld;
            // start() shows its own message when the definition is missing, does not fit the
            // binding, or its first run fails.
            if (!lookup.start())
                return false;
            lookup.exec();
            if (!lookup.poCmdOK)
                return false;
            *value = lookup.poRtnValue;
            *display = lookup.poDspValue;
            return true;
        };
}

} // namespace orvalis
