#pragma once

#include <QString>

namespace orvalis
{

// Scrambles connection strings for the settings and saved-connection files
// so that keys and passwords do not stand there in clear. This is a fixed,
// published rule, not encryption: the files themselves are owner-only.
enum class AngouMode { Scramble, Unscramble };

// The scrambled or unscrambled text; empty text on any error.
QString ScrambleText(AngouMode mode, const QString &text);

} // namespace orvalis
