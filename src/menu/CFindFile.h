#pragma once

#include <QString>

#include <functional>

namespace orvalis
{

// The file search of the report menu: every file with the extension in a
// folder, then each subfolder (reported by name) followed right away by its
// own search, depth first. Each find is reported through NowSearching,
// whose receiver may cancel the whole search.
class CFindFile
{
public:
    QString SearchFolder; // with or without a trailing separator
    QString SearchKind;   // the extension with its dot, e.g. ".azd"
    bool SearchSubFlg = false;

    std::function<void()> StrSearching;
    // folder: the entry's folder, ending in "/"; isFolder tells a subfolder
    // from a file (a folder may be named like a report).
    std::function<void(const QString &folder, const QString &name, bool isFolder, bool &cancel)> NowSearching;
    std::function<void()> EndSearching;

    void Find();

private:
    bool search(const QString &folder); // false once cancelled
};

} // namespace orvalis
