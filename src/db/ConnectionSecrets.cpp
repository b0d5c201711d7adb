#include "ConnectionSecrets.h"

#include "SecretStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace orvalis
{

namespace
{
const QString kRefPrefix = QStringLiteral("{orvalis-keyring:");

// A piece's value as it stands in the text, found by the same rules as the
// connection-string reader (quoted, braced or up to the next ";").
struct ValueSpan {
    QString key;
    qsizetype start = 0;
    qsizetype end = 0;
};

QList<ValueSpan> valueSpans(const QString &text)
{
    QList<ValueSpan> spans;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && (text.at(i).isSpace() || text.at(i) == QLatin1Char(';')))
            ++i;
        if (i >= n)
            break;
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        const qsizetype semicolon = text.indexOf(QLatin1Char(';'), i);
        if (eq < 0 || (semicolon >= 0 && semicolon < eq)) {
            i = semicolon < 0 ? n : semicolon;
            continue;
        }
        ValueSpan span;
        span.key = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        while (i < n && text.at(i) == QLatin1Char(' '))
            ++i;
        span.start = i;
        if (i < n && (text.at(i) == QLatin1Char('"') || text.at(i) == QLatin1Char('\''))) {
            const QChar quote = text.at(i++);
            while (i < n) {
                if (text.at(i) == quote) {
                    if (i + 1 < n && text.at(i + 1) == quote) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            span.end = i;
            while (i < n && text.at(i) != QLatin1Char(';'))
                ++i;
        } else if (i < n && text.at(i) == QLatin1Char('{')) {
            const qsizetype close = text.indexOf(QLatin1Char('}'), i);
            span.end = close < 0 ? n : close + 1;
            i = span.end;
            while (i < n && text.at(i) != QLatin1Char(';'))
                ++i;
        } else {
            qsizetype end = text.indexOf(QLatin1Char(';'), i);
            if (end < 0)
                end = n;
            i = end;
            while (end > span.start && text.at(end - 1).isSpace())
                --end;
            span.end = end;
        }
        spans.append(span);
    }
    return spans;
}

bool isPasswordKey(const QString &key)
{
    return key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0 ||
           key.compare(QLatin1String("Pwd"), Qt::CaseInsensitive) == 0;
}

const QRegularExpression &referencePattern()
{
    static const QRegularExpression re(QStringLiteral("^\\{orvalis-keyring:([^#}]*)#(\\d+)\\}$"));
    return re;
}
} // namespace

SecretSplit splitSecrets(const QString &connectionString, const QString &key)
{
    SecretSplit result;
    result.text = connectionString;
    const QList<ValueSpan> spans = valueSpans(connectionString);
    // From the end, so that earlier positions stay valid.
    QList<std::pair<ValueSpan, int>> replaced;
    for (const ValueSpan &span : spans) {
        if (!isPasswordKey(span.key) || span.end <= span.start)
            continue;
        replaced.append({span, int(result.secrets.size())});
        result.secrets.append(connectionString.mid(span.start, span.end - span.start));
    }
    for (auto it = replaced.crbegin(); it != replaced.crend(); ++it) {
        const QString ref =
            kRefPrefix + key + QLatin1Char('#') + QString::number(it->second) + QLatin1Char('}');
        result.text.replace(it->first.start, it->first.end - it->first.start, ref);
    }
    return result;
}

QString joinSecrets(const QString &storedText, const QStringList &secrets)
{
    QString text = storedText;
    const QList<ValueSpan> spans = valueSpans(storedText);
    for (auto it = spans.crbegin(); it != spans.crend(); ++it) {
        const QRegularExpressionMatch m =
            referencePattern().match(storedText.mid(it->start, it->end - it->start));
        if (!m.hasMatch())
            continue;
        const int index = m.captured(2).toInt();
        text.replace(it->start, it->end - it->start, index < secrets.size() ? secrets.at(index) : QString());
    }
    return text;
}

QString referencedSecretKey(const QString &storedText)
{
    for (const ValueSpan &span : valueSpans(storedText)) {
        const QRegularExpressionMatch m =
            referencePattern().match(storedText.mid(span.start, span.end - span.start));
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
    if (split.secrets.isEmpty())
        return connectionString;
    if (store && store->available()) {
        const QString data = QString::fromUtf8(
            QJsonDocument(QJsonArray::fromStringList(split.secrets)).toJson(QJsonDocument::Compact));
        if (store->write(key, data))
            return split.text;
    }
    if (passwordInFile)
        *passwordInFile = true;
    return connectionString;
}

QString revealConnectionString(const QString &storedText, SecretStore *store)
{
    const QString key = referencedSecretKey(storedText);
    if (key.isEmpty())
        return storedText;
    QStringList secrets;
    if (store && store->available()) {
        if (const std::optional<QString> data = store->read(key)) {
            const QJsonArray array = QJsonDocument::fromJson(data->toUtf8()).array();
            for (const QJsonValue &v : array)
                secrets.append(v.toString());
        }
    }
    return joinSecrets(storedText, secrets);
}

} // namespace orvalis
