#pragma once

#include <QString>

class QWidget;

namespace orvalis
{

class ClsDatAnz;
class DbSession;

// The new-report wizard over the session's connection, with the join
// designer behind its view commands. execMode 0 writes a report's work
// file, 1 a lookup window. The file written, or empty when cancelled.
QString RunNewReportWizard(QWidget *parent, DbSession &session, int execMode);

// "レイアウトの保存": the dialog, then the file. On success the definition
// points at the saved file and the message was shown; on cancel or failure
// the definition's file name, title and description are as before.
bool RunSaveLayout(QWidget *parent, const QString &caption, ClsDatAnz &def);

} // namespace orvalis
