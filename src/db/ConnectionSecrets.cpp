/*
 * Moves the password values of connection strings into a SecretStore and puts them back.
 * splitSecrets replaces each password span found by passwordSpans with a "{orvalis-keyring:KEY#n}"
 * reference, and protectConnectionString stores the values under KEY as a compact JSON array.
 * revealConnectionString takes the key from the first reference, reads that array and hands it to
 * joinSecrets, which puts each value back at its reference.
 */
#include "ConnectionSecrets.h"

#include "ConnectionString.h"
#include "SecretStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

namespace orvalis
{

namespace
{
const QString kRefPrefix = QStringLiteral("{orvalis-keyring:");

// Captures the key (no '#' or '}') and a decimal index, and the whole value must be a reference.
// The pattern is built once and reused.
const QRegularExpression &referencePattern()
{
    static const QRegularExpression re(QStringLiteral("^\\{orvalis-keyring:([^#}]*)#(\\d+)\\}$"));
    return re;
}
// The places a stored text may hold references: its password values, and
// a whole value that was moved to the keyring because its passwords could
// not be found in place.
QList<ConnectionPieceSpan> referenceSpans(const QString &storedText)
{
    // Starts from passwordSpans. A piece is added when its whole value is a reference and no
    // password span lies inside it, e.g. an Extended Properties value that was moved whole. The
    // spans are sorted by start so callers can replace them from the end.
    QList<ConnectionPieceSpan> spans = passwordSpans(storedText);
    for (const ConnectionPieceSpan &piece : scanConnectionString(storedText)) {
        const bool known = std::any_of(spans.cbegin(), spans.cend(), [&](const ConnectionPieceSpan &s) {
            return s.valueStart >= piece.valueStart && s.valueEnd <= piece.valueEnd;
        });
        if (!known && referencePattern()
                          .match(storedText.mid(piece.valueStart, piece.valueEnd - piece.valueStart))
                          .hasMatch())
            spans.append(piece);
    }
    std::sort(spans.begin(), spans.end(), [](const ConnectionPieceSpan &a, const ConnectionPieceSpan &b) {
        return a.valueStart < b.valueStart;
    });
    return spans;
}
} // namespace

SecretSplit splitSecrets(const QString &connectionString, const QString &key)
{
    SecretSplit result;
    result.text = connectionString;
    // The same spans that masking hides; replaced from the end, so that
    // earlier positions stay valid.
    const QList<ConnectionPieceSpan> spans = passwordSpans(connectionString);
    for (const ConnectionPieceSpan &span : spans)
        result.secrets.append(connectionString.mid(span.valueStart, span.valueEnd - span.valueStart));
    // The index follows the order in secrets, so the first password becomes #0.
    for (qsizetype i = spans.size() - 1; i >= 0; --i) {
        const QString ref = kRefPrefix + key + QLatin1Char('#') + QString::number(i) + QLatin1Char('}');
        result.text.replace(spans.at(i).valueStart, spans.at(i).valueEnd - spans.at(i).valueStart, ref);
    }
    return result;
}

QString joinSecrets(const QString &storedText, const QStringList &secrets)
{
    QString text = storedText;
    const QList<ConnectionPieceSpan> spans = referenceSpans(storedText);
    // Replaces from the last span backwards so earlier offsets stay valid. An index beyond secrets
    // puts back an empty value.
    for (auto it = spans.crbegin(); it != spans.crend(); ++it) {
        const QRegularExpressionMatch m =
            referencePattern().match(storedText.mid(it->valueStart, it->valueEnd - it->valueStart));
        if (!m.hasMatch())
            continue;
        const int index = m.captured(2).toInt();
        text.replace(it->valueStart, it->valueEnd - it->valueStart,
                     index < secrets.size() ? secrets.at(index) : QString());
    }
    return text;
}

// Only the first reference's key is returned.
QString referencedSecretKey(const QString &storedText)
{
    for (const ConnectionPieceSpan &span : referenceSpans(storedText)) {
        const QRegularExpressionMatch m =
            referencePattern().match(storedText.mid(span.valueStart, span.valueEnd - span.valueStart));
        if (m.hasMatch())
            return m.captured(1);
    }
    return {};
}

QString protectConnectionString(const QString &connectionString, const QString &key, SecretStore *store,
                                bool *passwordInFile)
{
    const SecretSplit split = splitSecrets(connectionString, key);
    if (passwordInFile)
        *passwordInFile = false;
    // With no password value there is nothing to store, so the text is returned as given.
    if (split.secrets.isEmpty())
        return connectionString;
    if (store && store->available()) {
        const QString data = QString::fromUtf8(
            QJsonDocument(QJsonArray::fromStringList(split.secrets)).toJson(QJsonDocument::Compact));
        // The references replace the passwords only after a successful write. Otherwise the full
        // text, password included, is returned and *passwordInFile is set.
        if (store->write(key, data))
            return split.text;
    }
    if (passwordInFile)
        *passwordInFile = true;
    return connectionString;
}

QString revealConnectionString(const QString &storedText, SecretStore *store, bool *secretsRead)
{
    // Stays true when there is nothing to read, including a text with no reference.
    if (secretsRead)
        *secretsRead = true;
    const QString key = referencedSecretKey(storedText);
    if (key.isEmpty())
        return storedText;
    QStringList secrets;
    bool read = false;
    if (store && store->available()) {
        if (const std::optional<QString> data = store->read(key)) {
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(data->toUtf8(), &error);
            // A JSON error or a non-array leaves read false; the loop then finds no values, so
            // every reference becomes empty.
            read = error.error == QJsonParseError::NoError && doc.isArray();
            for (const QJsonValue &v : doc.array())
                secrets.append(v.toString());
        }
    }
    if (secretsRead)
        *secretsRead = read;
    return joinSecrets(storedText, secrets);
}

} // namespace orvalis
