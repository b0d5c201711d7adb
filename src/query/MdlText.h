#pragma once

#include <QString>
#include <QStringList>

namespace orvalis
{

// Byte length of the text in the Japanese multibyte code page (CP932):
// full-width characters count 2, ASCII and half-width katakana 1. A
// character that the code page cannot hold counts 1, as the "?" it would
// become. 0 for empty text.
int AnsiLen(const QString &text);

// Width of a text in half-width units, the widest line of a text of several
// lines: ASCII, Latin-1 and half-width katakana 1, every other character 2
// (a surrogate pair is one character). Column widths are sized from it.
int TextWidthUnits(QStringView text);

// The characters lying within bytes start .. start+count-1 (1-based) of the
// CP932 form. The whole text when it has fewer than start+count-1 bytes; empty
// text when start is negative. A double-byte character cut by either end of
// the range is left out rather than split.
QString AnsiMid(const QString &text, int start, int count);

// Splits at every separator. With keepSeparator each separator is also an
// element of its own between its neighbours. Empty text gives one empty element.
QStringList SplitText(const QString &text, QChar separator, bool keepSeparator = false);

// At the first occurrence of what: left = text before it, right = text after
// the occurrence's first character. An occurrence at the very start counts
// only when the text is longer than one character. Returns false (both parts
// empty) when not found.
bool SplitAt(const QString &text, const QString &what, QString &left, QString &right);

struct PathParts {
    QString folder;    // up to and including the last "\"
    QString name;      // the rest without the extension
    QString extension; // from the last "." of the name on, with the dot
};
PathParts SplitPath(const QString &path);

} // namespace orvalis
