#pragma once

#include <QString>

class QWidget;
class QLineEdit;

namespace orvalis
{

// The system folder picker, file-system folders only; "" when cancelled.
// allowNewFolder offers creating a folder in it.
QString BrowseForFolder(QWidget *owner, const QString &title, const QString &initialFolder,
                        bool allowNewFolder = true);

// Enter in an input field moves the focus to the next control (the Enter
// key itself is swallowed). Installs itself on the field.
void PressKey(QLineEdit *field);

// Opens a file with the program the desktop associates with it.
bool OpenDocument(const QString &path);

// Opens a folder in the desktop's file browser.
bool ExploreFolder(const QString &folder);

} // namespace orvalis
