#pragma once

#include <QSize>
#include <QString>

#include <functional>

class QWidget;

namespace orvalis
{

// The system folder picker, file-system folders only; "" when cancelled.
// allowNewFolder offers creating a folder in it.
QString BrowseForFolder(QWidget *owner, const QString &title, const QString &initialFolder,
                        bool allowNewFolder = true);

// Enter in an input field moves the focus to the next control (the Enter
// key itself is swallowed, so it never presses a dialog's default button).
// Installs itself on the field. With `when`, Enter moves on only while it
// gives true and is otherwise ignored.
void PressKey(QWidget *field, std::function<bool()> when = {});

// PressKey on every input field of a window: its line edits, combo boxes,
// spin boxes and check boxes.
void PressKeyInFields(QWidget *window);

// Gives a window its size, but never more than the screen it opens on
// leaves free (an 800×600 screen included), less a margin for the frame.
void resizeWithinScreen(QWidget *window, QSize wanted);

// Opens a file with the program the desktop associates with it.
bool OpenDocument(const QString &path);

// Opens a folder in the desktop's file browser.
bool ExploreFolder(const QString &folder);

} // namespace orvalis
