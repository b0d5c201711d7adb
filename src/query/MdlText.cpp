/*
 * Measures and slices text by its byte length in the CP932 code page, and splits plain text and
 * backslash paths. charSpans cuts a text into code points and asks a Cp932Widths, which wraps an
 * iconv converter from UTF-8 to CP932, for each one's byte count. AnsiLen sums those counts, and
 * AnsiMid walks them with a running 1-based byte position. TextWidthUnits uses a fixed code-point
 * rule instead of the converter, and the splitting functions work on UTF-16 positions only.
 */
#include "query/MdlText.h"

#include <QList>

#include <iconv.h>

#include <algorithm>

namespace orvalis
{
namespace
{

// One converter per call: the functions keep no state between calls. Qt's
// own CP932 encoder maps the wave dash wrongly, iconv does not.
class Cp932Widths
{
public:
    // iconv_open returns iconv_t(-1) on failure; width then estimates instead of converting.
    Cp932Widths() : m_cd(iconv_open("CP932", "UTF-8")) {}
    ~Cp932Widths()
    {
        if (m_cd != iconv_t(-1))
            iconv_close(m_cd);
    }
    Cp932Widths(const Cp932Widths &) = delete;
    Cp932Widths &operator=(const Cp932Widths &) = delete;

    // Bytes of one character (one code point, given as UTF-16 units).
    int width(const QChar *units, int count)
    {
        const char16_t u = units[0].unicode();
        if (count == 1 && u < 0x80)
            return 1;
        if (count == 1 && u >= 0xFF61 && u <= 0xFF9F)
            return 1; // half-width katakana
        if (m_cd == iconv_t(-1))
            return count == 1 && u < 0x100 ? 1 : 2;
        QByteArray in = QString(units, count).toUtf8();
        char out[16];
        char *inPtr = in.data();
        size_t inLeft = size_t(in.size());
        char *outPtr = out;
        size_t outLeft = sizeof out;
        // Resets the converter's shift state so that an earlier character cannot change this one's
        // bytes.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1))
            return 1; // not in the code page: it would become "?"
        const int bytes = int(sizeof out - outLeft);
        return bytes > 0 ? bytes : 1;
    }

private:
    iconv_t m_cd;
};

struct CharSpan {
    int pos;   // first UTF-16 unit
    int len;   // UTF-16 units
    int bytes; // CP932 bytes
};

QList<CharSpan> charSpans(const QString &text)
{
    Cp932Widths widths;
    QList<CharSpan> spans;
    spans.reserve(text.size());
    for (int i = 0; i < text.size();) {
        int len = 1;
        // A surrogate without its partner becomes a one-unit span of its own.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            len = 2;
        spans.append({i, len, widths.width(text.constData() + i, len)});
        i += len;
    }
    return spans;
}

} // namespace

int TextWidthUnits(QStringView text)
{
    int widest = 0, units = 0;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
            // A line break closes the current line; CR LF closes an empty line between them, which
            // does not change the maximum.
            widest = std::max(widest, units);
            units = 0;
        } else if (ch.isLowSurrogate()) {
            continue; // counted with its high half
        } else {
            const char16_t u = ch.unicode();
            // A high surrogate lies at or above U+D800, so a pair counts 2.
            units += u < 0x0370 || (u >= 0xFF61 && u <= 0xFF9F) ? 1 : 2;
        }
    }
    return std::max(widest, units);
}

int AnsiLen(const QString &text)
{
    int total = 0;
    for (const CharSpan &span : charSpans(text))
        total += span.bytes;
    return total;
}

QString AnsiMid(const QString &text, int start, int count)
{
    if (start < 0)
        return QString();
    const QList<CharSpan> spans = charSpans(text);
    qint64 total = 0;
    for (const CharSpan &span : spans)
        total += span.bytes;
    // A start of 0 is read as 1; a negative count makes last fall before first, so nothing is
    // taken.
    const qint64 first = qMax(start, 1);
    const qint64 last = qint64(start) + qint64(qMax(count, 0)) - 1;
    // Example: "aあb" has 1+2+1 = 4 bytes; start 2, count 2 gives first 2 and last 3, so the loop
    // runs.
    if (total < last)
        return text;
    QString result;
    qint64 byte = 1;
    for (const CharSpan &span : spans) {
        const qint64 spanLast = byte + span.bytes - 1;
        // Continuing the example, "a" covers byte 1 and is skipped, and "あ" covers bytes 2..3 and
        // is taken. With start 1 and count 2, "あ" would end past byte 2 and be dropped.
        if (byte >= first && spanLast <= last)
            result += text.mid(span.pos, span.len);
        byte = spanLast + 1;
        if (byte > last)
            break;
    }
    return result;
}

QStringList SplitText(const QString &text, QChar separator, bool keepSeparator)
{
    QStringList parts;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(separator, from);
        if (at < 0) {
            parts.append(text.mid(from));
            return parts;
        }
        // Adjacent separators give empty parts: "a,,b" at ',' gives "a", "", "b".
        parts.append(text.mid(from, at - from));
        if (keepSeparator)
            parts.append(QString(separator));
        from = at + 1;
    }
}

bool SplitAt(const QString &text, const QString &what, QString &left, QString &right)
{
    left.clear();
    right.clear();
    if (what.isEmpty())
        return false;
    const qsizetype at = text.indexOf(what);
    if (at < 0 || (at == 0 && text.size() <= 1))
        return false;
    left = text.left(at);
    // Only one character past the position is skipped, so "a=>b" split at "=>" gives "a" and ">b".
    right = text.mid(at + 1);
    return true;
}

PathParts SplitPath(const QString &path)
{
    PathParts parts;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('\\'));
    // With no backslash, lastIndexOf gives -1, so folder is empty and rest is the whole path.
    parts.folder = path.left(slash + 1);
    const QString rest = path.mid(slash + 1);
    const qsizetype dot = rest.lastIndexOf(QLatin1Char('.'));
    // "x.tar.gz" gives name "x.tar" and extension ".gz"; ".cfg" gives an empty name.
    if (dot < 0) {
        parts.name = rest;
    } else {
        parts.name = rest.left(dot);
        parts.extension = rest.mid(dot);
    }
    return parts;
}

} // namespace orvalis
