#pragma once

#include "ClsAnzini.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace orvalis
{

class SecretStore;

// Report definition file to open when the main window first activates.
struct clsAppPro {
    QString RptFileName;
};

// The default connection string, copied from the settings at start.
struct ClsDbAcc {
    QString DefCnnStrings;
};

// The objects that live for the whole run of the desktop program. Windows
// receive the ones they need from here through their constructors.
struct AppObjects {
    clsAppPro appPro;
    ClsDbAcc dbAcc;
    ClsAnzini settings;
    bool PrinterAvailable = false;
    // The desktop keyring for stored passwords; null or unavailable on a
    // machine without one (the passwords then stay in the owner-only files).
    std::shared_ptr<SecretStore> secrets;
    // The user has been told that the keyring could not be read (once per
    // run).
    bool keyringNoticeShown = false;
};

// The report file name given on the command line: the arguments joined by
// single blanks (the shell has already split and unquoted them).
QString reportNameFromArguments(const QStringList &arguments);

// A bare name (no path separator) is looked up in the definitions folder;
// an empty name or one with a separator is used unchanged.
QString resolveReportFileName(const QString &name, const QString &defFilePath);

// Deletes the work files "@WDAT*" of unsaved new reports in the home.
void deleteWorkFiles(const QString &home);

} // namespace orvalis
