/*
 * Parses, edits and rebuilds key=value connection strings, and finds and hides their passwords.
 * scanConnectionString is the one parser: for each piece it yields the key, the unquoted value and
 * the value's span in the text. ConnectionString keeps these as ordered pairs, and passwordSpans
 * uses the spans to locate Password and Pwd values, also inside Extended Properties. The masking,
 * restoring and keyring code all rely on those spans matching the text. BuildConnectionString and
 * ReadConnectionFields map per-kind form fields to strings and back.
 */
#include "ConnectionString.h"

#include <QStringList>

namespace orvalis
{

namespace
{

// Quoting is needed for a ';', a leading or trailing space, or a leading quote character, because
// the parser would otherwise read these differently.
bool needsQuotes(const QString &value)
{
    return value.contains(QLatin1Char(';')) || value.startsWith(QLatin1Char(' ')) ||
           value.endsWith(QLatin1Char(' ')) || value.startsWith(QLatin1Char('"')) ||
           value.startsWith(QLatin1Char('\''));
}

// A braced value is left as is. Otherwise double quotes are doubled and the value is wrapped, e.g.
// a;b"c becomes "a;b""c".
QString quoted(const QString &value)
{
    if (!needsQuotes(value))
        return value;
    if (value.startsWith(QLatin1Char('{')) && value.endsWith(QLatin1Char('}')))
        return value;
    QString q = value;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}
} // namespace

// Separators and whitespace between pieces are skipped. A piece with no '=' before its ';' becomes
// a key with an empty value and hasEquals false, and its empty span sits at the ';'.
QList<ConnectionPieceSpan> scanConnectionString(const QString &text)
{
    QList<ConnectionPieceSpan> pieces;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && (text.at(i).isSpace() || text.at(i) == QLatin1Char(';')))
            ++i;
        if (i >= n)
            break;
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        const qsizetype semicolon = text.indexOf(QLatin1Char(';'), i);
        ConnectionPieceSpan piece;
        if (eq < 0 || (semicolon >= 0 && semicolon < eq)) {
            // A piece without "=": a key with an empty value.
            const qsizetype end = semicolon < 0 ? n : semicolon;
            piece.key = text.mid(i, end - i).trimmed();
            piece.valueStart = piece.valueEnd = end;
            piece.hasEquals = false;
            pieces.append(piece);
            i = end;
            continue;
        }
        piece.key = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        while (i < n && text.at(i) == QLatin1Char(' '))
            ++i;
        piece.valueStart = i;
        // A quoted value ends at its matching quote, and a doubled quote inside stands for one,
        // e.g. 'it''s' gives it's. The span includes the quotes, and any text after the closing
        // quote up to ';' is skipped. An unclosed quote runs to the end.
        if (i < n && (text.at(i) == QLatin1Char('"') || text.at(i) == QLatin1Char('\''))) {
            const QChar quote = text.at(i++);
            while (i < n) {
                if (text.at(i) == quote) {
                    if (i + 1 < n && text.at(i + 1) == quote) {
                        piece.value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                piece.value += text.at(i++);
            }
            piece.valueEnd = i;
            while (i < n && text.at(i) != QLatin1Char(';'))
                ++i;
        } else if (i < n && text.at(i) == QLatin1Char('{')) {
            // A braced value runs to the first '}' and keeps its braces, so Driver={x;y} stays
            // whole. Without a closing brace it runs to the end.
            const qsizetype close = text.indexOf(QLatin1Char('}'), i);
            piece.valueEnd = close < 0 ? n : close + 1;
            piece.value = text.mid(i, piece.valueEnd - i);
            i = piece.valueEnd;
            while (i < n && text.at(i) != QLatin1Char(';'))
                ++i;
        } else {
            // A plain value ends at the ';'. Trailing whitespace is trimmed from both the value
            // and its span; the leading spaces were already skipped above.
            qsizetype end = semicolon < 0 ? n : semicolon;
            i = end;
            while (end > piece.valueStart && text.at(end - 1).isSpace())
                --end;
            piece.valueEnd = end;
            piece.value = text.mid(piece.valueStart, end - piece.valueStart);
        }
        pieces.append(piece);
    }
    return pieces;
}

bool isPasswordKey(const QString &key)
{
    return key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0 ||
           key.compare(QLatin1String("Pwd"), Qt::CaseInsensitive) == 0;
}

ConnectionString::ConnectionString(const QString &text)
{
    for (const ConnectionPieceSpan &piece : scanConnectionString(text))
        m_pieces.append({piece.key, piece.value});
}

// Keys here compare in any letter case. With duplicate keys, value and setValue act on the first
// one.
bool ConnectionString::contains(const QString &key) const
{
    for (const auto &p : m_pieces)
        if (p.first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString ConnectionString::value(const QString &key) const
{
    for (const auto &p : m_pieces)
        if (p.first.compare(key, Qt::CaseInsensitive) == 0)
            return p.second;
    return {};
}

void ConnectionString::setValue(const QString &key, const QString &value)
{
    for (auto &p : m_pieces)
        if (p.first.compare(key, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    // A new key is appended at the end, keeping the existing order.
    m_pieces.append({key, value});
}

void ConnectionString::remove(const QString &key)
{
    // Removes every piece with that key, not only the first.
    m_pieces.removeIf([&](const auto &p) { return p.first.compare(key, Qt::CaseInsensitive) == 0; });
}

// Pieces are joined with ';' and no trailing ';', and each value is quoted only when quoted()
// finds it needed.
QString ConnectionString::toString() const
{
    QStringList parts;
    for (const auto &p : m_pieces)
        parts << p.first + QLatin1Char('=') + quoted(p.second);
    return parts.join(QLatin1Char(';'));
}

// Searches a plain ';'-separated list such as "Excel 8.0;HDR=Yes". The key matches in any case,
// quotes are not understood, and the result is empty when the key is absent.
QString ConnectionString::subValue(const QString &properties, const QString &key)
{
    const QString prefix = key.toUpper() + QLatin1Char('=');
    const QStringList parts = properties.split(QLatin1Char(';'));
    for (const QString &part : parts) {
        const QString t = part.trimmed();
        if (t.toUpper().startsWith(prefix))
            return t.mid(prefix.size()).trimmed();
    }
    return {};
}

QList<ConnectionPieceSpan> passwordSpans(const QString &text)
{
    QList<ConnectionPieceSpan> spans;
    for (const ConnectionPieceSpan &piece : scanConnectionString(text)) {
        // Empty values are skipped, so "Password=;" yields no span.
        if (piece.valueEnd <= piece.valueStart)
            continue;
        if (isPasswordKey(piece.key)) {
            spans.append(piece);
            continue;
        }
        if (piece.key.compare(QLatin1String("Extended Properties"), Qt::CaseInsensitive) != 0)
            continue;
        // The Extended Properties value is scanned again as a string of its own, so the inner
        // spans are relative to that value.
        const QList<ConnectionPieceSpan> inner = passwordSpans(piece.value);
        if (inner.isEmpty())
            continue;
        // Where the value sits in the text unchanged (unquoted, or quoted
        // without doubled quotes), its passwords are found in place.
        const QString raw = text.mid(piece.valueStart, piece.valueEnd - piece.valueStart);
        qsizetype offset = -1;
        if (raw == piece.value)
            offset = piece.valueStart;
        else if (raw.size() == piece.value.size() + 2 && raw.mid(1, piece.value.size()) == piece.value)
            offset = piece.valueStart + 1;
        // When unquoting changed the value (doubled quotes), the inner offsets cannot be mapped,
        // so the whole Extended Properties value counts as one span.
        if (offset < 0) {
            spans.append(piece);
            continue;
        }
        // Example: in Extended Properties="Driver=x;Pwd=s" the quote sits at 20, so offset is 21,
        // and Pwd's inner span 13–14 becomes 34–35.
        for (ConnectionPieceSpan p : inner) {
            p.valueStart += offset;
            p.valueEnd += offset;
            spans.append(p);
        }
    }
    return spans;
}

// Each span becomes ****, replaced from the end so earlier spans stay valid: "Pwd=secret;Uid=a"
// becomes "Pwd=****;Uid=a".
QString maskPasswords(const QString &connectionString)
{
    QString text = connectionString;
    const QList<ConnectionPieceSpan> spans = passwordSpans(connectionString);
    for (auto it = spans.crbegin(); it != spans.crend(); ++it)
        text.replace(it->valueStart, it->valueEnd - it->valueStart, QStringLiteral("****"));
    return text;
}

// After masking by key, other copies of password are masked only where they stand as a whole
// value. That means after '=' (optionally past one quote) and before the end, a blank, ';' or a
// quote. With password abc, "Auth=abc;" is masked but "abcd" is not. The search resumes past the
// inserted ****.
QString maskPasswordsInMessage(const QString &text, const QString &password)
{
    QString out = maskPasswords(text);
    if (password.isEmpty())
        return out;
    const auto endsValue = [](QChar c) {
        return c.isSpace() || c == QLatin1Char(';') || c == QLatin1Char('\'') || c == QLatin1Char('"');
    };
    qsizetype from = 0;
    while (true) {
        const qsizetype at = out.indexOf(password, from);
        if (at < 0)
            break;
        const qsizetype end = at + password.size();
        qsizetype before = at - 1;
        if (before >= 0 && (out[before] == QLatin1Char('\'') || out[before] == QLatin1Char('"')))
            --before;
        const bool whole =
            before >= 0 && out[before] == QLatin1Char('=') && (end == out.size() || endsValue(out[end]));
        if (whole) {
            out.replace(at, password.size(), QStringLiteral("****"));
            from = at + 4;
        } else {
            from = at + 1;
        }
    }
    return out;
}

// Restores passwords the user left as **** after editing a masked string. Spans are paired by
// order, so the i-th password in edited takes the i-th from original. A value that was changed, or
// one with no counterpart, is kept as typed.
QString restoreMaskedPasswords(const QString &edited, const QString &original)
{
    const QList<ConnectionPieceSpan> originals = passwordSpans(original);
    const QList<ConnectionPieceSpan> spans = passwordSpans(edited);
    QString text = edited;
    for (qsizetype i = spans.size() - 1; i >= 0; --i) {
        const ConnectionPieceSpan &s = spans.at(i);
        if (i >= originals.size() ||
            edited.mid(s.valueStart, s.valueEnd - s.valueStart) != QLatin1String("****"))
            continue;
        const ConnectionPieceSpan &o = originals.at(i);
        text.replace(s.valueStart, s.valueEnd - s.valueStart,
                     original.mid(o.valueStart, o.valueEnd - o.valueStart));
    }
    return text;
}

// Trims trailing whitespace only; leading spaces stay.
QString trimRight(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1).isSpace())
        --n;
    return text.left(n);
}

// Fields are right-trimmed. A password adds Persist Security Info=True and Password=, and no
// password adds Persist Security Info=False. Access always ends with Password=, even when empty.
// MySQL goes through MSDASQL, repeats the user as Uid and uses a default driver name when none is
// given. Excel and CSV put HDR inside a quoted Extended Properties. Others returns the user's text
// as is, and an unknown kind gives an empty string.
QString BuildConnectionString(const QString &kind, const ConnectionFields &f)
{
    const QString user = trimRight(f.user);
    const QString password = trimRight(f.password);
    const QString passwordPart = password.isEmpty() ? QStringLiteral("Persist Security Info=False;")
                                                    : QStringLiteral("Persist Security Info=True;Password=") +
                                                          password + QLatin1Char(';');
    const QString hdr = f.header ? QStringLiteral("Hdr=Yes;") : QStringLiteral("Hdr=No;");
    if (kind == ConnectionKind::SqlServer)
        return QStringLiteral("Provider=SQLOLEDB.1;User ID=") + user + QLatin1Char(';') + passwordPart +
               QStringLiteral("Initial Catalog=") + trimRight(f.database) + QStringLiteral(";Data Source=") +
               trimRight(f.server);
    if (kind == ConnectionKind::Access)
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;User ID=") + user +
               QStringLiteral(";Data Source=") + trimRight(f.file) + QStringLiteral(";Password=") + password;
    if (kind == ConnectionKind::Oracle)
        return QStringLiteral("Provider=MSDAORA;User ID=") + user + QLatin1Char(';') + passwordPart +
               QStringLiteral("Data Source=") + trimRight(f.server);
    if (kind == ConnectionKind::MySql) {
        QString driver = trimRight(f.driver);
        if (driver.isEmpty())
            driver = QStringLiteral("MySQL ODBC 3.51 Driver");
        QString s = QStringLiteral("Provider=MSDASQL.1;User ID=") + user + QLatin1Char(';') + passwordPart +
                    QStringLiteral("Driver={") + driver + QStringLiteral("};Server=") + trimRight(f.server) +
                    QLatin1Char(';');
        if (!trimRight(f.port).isEmpty())
            s += QStringLiteral("Port=") + trimRight(f.port) + QLatin1Char(';');
        s += QStringLiteral("Database=") + trimRight(f.database) + QStringLiteral(";Uid=") + user +
             QLatin1Char(';');
        if (!password.isEmpty())
            s += QStringLiteral("Pwd=") + password;
        return s;
    }
    if (kind == ConnectionKind::Excel)
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + trimRight(f.file) +
               QStringLiteral(";Extended Properties=\"Excel 8.0;") + hdr + QLatin1Char('"');
    if (kind == ConnectionKind::Csv)
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + trimRight(f.folder) +
               QStringLiteral(";Extended Properties=\"text;") +
               (f.header ? QStringLiteral("Hdr=Yes;FMT=Delimited") : QStringLiteral("Hdr=No;FMT=Delimited")) +
               QLatin1Char('"');
    if (kind == ConnectionKind::Sqlite)
        return QStringLiteral("Provider=SQLite;Data Source=") + trimRight(f.file);
    if (kind == ConnectionKind::Postgres) {
        QString s = QStringLiteral("Provider=PostgreSQL;Data Source=") + trimRight(f.server) +
                    QStringLiteral(";Initial Catalog=") + trimRight(f.database) +
                    QStringLiteral(";User ID=") + user;
        if (!password.isEmpty())
            s += QStringLiteral(";Password=") + password;
        return s;
    }
    if (kind == ConnectionKind::Others)
        return f.other;
    return {};
}

// Declared here because ReadConnectionFields uses it before its definition below.
QString connectionProperty(const ConnectionString &cs, const QString &name);

ConnectionFields ReadConnectionFields(const QString &kind, const QString &connectionString)
{
    const ConnectionString cs(connectionString);
    ConnectionFields f;
    // A missing HDR counts as YES, so only an explicit NO turns the header row off.
    const auto headerFrom = [&]() {
        QString hdr = ConnectionString::subValue(
            connectionProperty(cs, QStringLiteral("Extended Properties")), QStringLiteral("HDR"));
        if (hdr.isEmpty())
            hdr = QStringLiteral("YES");
        return hdr.toUpper() != QLatin1String("NO");
    };
    if (kind == ConnectionKind::SqlServer || kind == ConnectionKind::Postgres) {
        f.server = cs.value(QStringLiteral("Data Source"));
        f.user = cs.value(QStringLiteral("User ID"));
        f.password = cs.value(QStringLiteral("Password"));
        f.database = cs.value(QStringLiteral("Initial Catalog"));
    } else if (kind == ConnectionKind::Access || kind == ConnectionKind::Sqlite) {
        f.file = cs.value(QStringLiteral("Data Source"));
        f.user = cs.value(QStringLiteral("User ID"));
        f.password = cs.value(QStringLiteral("Password"));
    } else if (kind == ConnectionKind::Oracle) {
        f.server = cs.value(QStringLiteral("Data Source"));
        f.user = cs.value(QStringLiteral("User ID"));
        f.password = cs.value(QStringLiteral("Password"));
    } else if (kind == ConnectionKind::MySql) {
        // MySQL fields come from the ODBC pieces gathered by connectionProperty, split on ';' with
        // no quote handling. Braces are stripped from the driver, so Driver={My Driver} gives My
        // Driver.
        const QStringList parts =
            connectionProperty(cs, QStringLiteral("Extended Properties")).split(QLatin1Char(';'));
        for (const QString &part : parts) {
            const QString up = part.toUpper();
            const QString rest = part.mid(part.indexOf(QLatin1Char('=')) + 1);
            if (up.startsWith(QLatin1String("DRIVER=")))
                f.driver = QString(rest).remove(QLatin1Char('{')).remove(QLatin1Char('}'));
            else if (up.startsWith(QLatin1String("SERVER=")))
                f.server = rest;
            else if (up.startsWith(QLatin1String("PORT=")))
                f.port = rest;
            else if (up.startsWith(QLatin1String("DATABASE=")))
                f.database = rest;
            else if (up.startsWith(QLatin1String("UID=")))
                f.user = rest;
            else if (up.startsWith(QLatin1String("PWD=")))
                f.password = rest;
        }
    } else if (kind == ConnectionKind::Excel) {
        f.file = cs.value(QStringLiteral("Data Source"));
        f.header = headerFrom();
    } else if (kind == ConnectionKind::Csv) {
        f.folder = cs.value(QStringLiteral("Data Source"));
        f.header = headerFrom();
    } else if (kind == ConnectionKind::Others) {
        f.other = connectionString;
    }
    return f;
}

// The named properties of an unopened connection. An ODBC string's own
// pieces (Driver=, Server=, ...) are gathered into "Extended Properties".
QString connectionProperty(const ConnectionString &cs, const QString &name)
{
    if (name.compare(QLatin1String("Extended Properties"), Qt::CaseInsensitive) == 0) {
        if (cs.contains(name))
            return cs.value(name);
        // Without an explicit Extended Properties, only an empty or MSDASQL provider has ODBC
        // pieces to gather; any other provider gives an empty string.
        const QString provider = cs.value(QStringLiteral("Provider")).toUpper();
        if (!provider.isEmpty() && !provider.contains(QLatin1String("MSDASQL")))
            return {};
        static const QStringList oledbKeys = {
            QStringLiteral("PROVIDER"),        QStringLiteral("USER ID"),
            QStringLiteral("PASSWORD"),        QStringLiteral("PERSIST SECURITY INFO"),
            QStringLiteral("INITIAL CATALOG"), QStringLiteral("DATA SOURCE")};
        // Keys other than the OLE DB ones are rejoined raw, without re-quoting, so
        // "Provider=MSDASQL.1;Driver={x};Server=h" gives "Driver={x};Server=h".
        QStringList parts;
        for (const auto &p : cs.pieces())
            if (!oledbKeys.contains(p.first.toUpper()))
                parts << p.first + QLatin1Char('=') + p.second;
        return parts.join(QLatin1Char(';'));
    }
    // Any other name is a plain lookup, empty when absent.
    return cs.value(name);
}

} // namespace orvalis
