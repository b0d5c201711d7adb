#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace orvalis
{

struct ChosenDefinitionFile {
    bool ok = false;
    QString fileName; // name without folder
    QString path;     // full path
};

// The open-file dialog for definition files of every kind (report
// definitions, lookup windows, public layouts), starting in the
// definitions folder; only an existing file can be chosen.
ChosenDefinitionFile ChooseDefinitionFile(QWidget *owner, const QString &definitionsFolder);

// Replaces the dialog (tests answer it without one); empty restores it.
void setDefinitionFileChooser(std::function<ChosenDefinitionFile(const QString &folder)> chooser);

} // namespace orvalis
