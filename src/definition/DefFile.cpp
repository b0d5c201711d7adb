/*
 * Writes and reads definition tables as escaped, TAB-separated UTF-8 lines: encodeDefTable escapes
 * each key and value with appendEscaped, decodeDefTable splits the text into lines, unescapes both
 * halves and appends rows, and readDefTableFile reads a bounded file and passes its bytes to
 * decodeDefTable, putting the path before any reason. The escape and unescape helpers mirror each
 * other, so keys and values holding backslashes, TABs or line breaks come back unchanged.
 */
#include "DefFile.h"

#include <QFile>
#include <QStringDecoder>

namespace orvalis
{
namespace
{
// Stores the reason only when a pointer is given and always returns false, so callers can return
// its result directly.
bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

void appendEscaped(QString &out, const QString &text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        // The backslash itself is escaped, so the text backslash-t is written as three characters
        // and not read back as a TAB.
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        default:
            out += c;
        }
    }
}

// The text of an escaped field; false for an unknown or cut escape.
bool unescape(QStringView field, QString &out)
{
    out.clear();
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field[i];
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        // A backslash as the last character has no escape letter to pair with.
        if (++i == field.size())
            return false;
        switch (field[i].unicode()) {
        case '\\':
            out += QLatin1Char('\\');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        default:
            return false;
        }
    }
    return true;
}
} // namespace

QByteArray encodeDefTable(const DefTable &table)
{
    QString text;
    // Rows are written from 1 on, each line ending in LF, the last one included.
    for (int row = 1; row < table.rowCount(); ++row) {
        appendEscaped(text, table.key(row));
        text += QLatin1Char('\t');
        appendEscaped(text, table.value(row));
        text += QLatin1Char('\n');
    }
    return text.toUtf8();
}

bool decodeDefTable(const QByteArray &bytes, DefTable &table, QString *error)
{
    table.clear();
    // Stateless: a sequence cut at the end of the file (a file cut inside its
    // last character) is an error, not input held back for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return fail(error, QStringLiteral("the file is not UTF-8 text"));
    const QStringView all(text);
    QString key;
    QString value;
    qsizetype pos = 0;
    int line = 0;
    while (pos < all.size()) {
        // A last line without LF ends at the text's end; pos then passes the size and the loop
        // stops.
        qsizetype end = all.indexOf(QLatin1Char('\n'), pos);
        if (end < 0)
            end = all.size();
        QStringView row = all.sliced(pos, end - pos);
        pos = end + 1;
        ++line;
        if (row.endsWith(QLatin1Char('\r')))
            row.chop(1);
        // Empty lines are skipped but still counted, so error messages give the file's own line
        // numbers.
        if (row.isEmpty())
            continue;
        const qsizetype tab = row.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            return fail(error, QStringLiteral("line %1 has no TAB").arg(line));
        const QStringView rawValue = row.sliced(tab + 1);
        if (rawValue.contains(QLatin1Char('\t')))
            return fail(error, QStringLiteral("line %1 has more than one TAB").arg(line));
        if (!unescape(row.first(tab), key) || !unescape(rawValue, value))
            return fail(error, QStringLiteral("line %1 has an invalid escape").arg(line));
        // Checked before each append, so the table stops growing once its row count passes the
        // limit; on any failure the rows read before the bad line stay in the table.
        if (table.rowCount() > kMaxDefTableRows)
            return fail(error, QStringLiteral("more than %1 rows").arg(kMaxDefTableRows));
        table.append(key, value);
    }
    return true;
}

bool readDefTableFile(const QString &path, DefTable &table, QString *error)
{
    table.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, path + QStringLiteral(": ") + file.errorString());
    // A regular file already known to be too big is refused before any byte is read.
    if (file.size() > kMaxDefFileBytes)
        return fail(error, path + QStringLiteral(": larger than %1 bytes").arg(kMaxDefFileBytes));
    // Read in pieces up to the limit: a device may report no size (a pipe)
    // or grow while it is read, and special files report a size of 0.
    QByteArray bytes;
    // Reads 64 KiB pieces until one comes back empty; a source that outgrows the limit stops at
    // most one piece past it, and the check below refuses it.
    while (bytes.size() <= kMaxDefFileBytes) {
        const QByteArray piece = file.read(1 << 16);
        if (piece.isEmpty())
            break;
        bytes += piece;
    }
    // An empty piece means either the end or an error; the device's error state tells them apart.
    if (file.error() != QFileDevice::NoError)
        return fail(error, path + QStringLiteral(": ") + file.errorString());
    if (bytes.size() > kMaxDefFileBytes)
        return fail(error, path + QStringLiteral(": larger than %1 bytes").arg(kMaxDefFileBytes));
    if (!decodeDefTable(bytes, table, error)) {
        if (error)
            *error = path + QStringLiteral(": ") + *error;
        return false;
    }
    return true;
}

} // namespace orvalis
