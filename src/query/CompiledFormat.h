#pragma once

#include <QString>
#include <QVariant>

#include <memory>

namespace orvalis
{

// A format text read once: its kind (the day formats, "@" byte widths,
// number, date or text patterns), its ";" sections, placeholders, grouping,
// scaling, literals, yen signs, date parts and era parts. Applying it to a
// value reads nothing of the text again, so a column's cells cost one
// result string each (numbers are turned into digits without a QString).
// The results are exactly FormatValue's (which is a thin wrapper over it).
// Copies share the parsed form; an object may be used from several threads.
class CompiledFormat
{
public:
    CompiledFormat(); // the empty format
    explicit CompiledFormat(const QString &format);

    const QString &text() const;
    bool isEmpty() const;
    // True when a number's text and the number itself format alike (the
    // empty format and number patterns), so that a number may be kept and
    // formatted when shown.
    bool formatsNumbersAsNumbers() const;

    // FormatValue(value, text()); the day formats write an expanded date
    // keyword back into value.
    QString format(QVariant &value) const;
    QString format(const QVariant &value) const;
    // The same for a number, without building a QVariant.
    QString format(double value) const;
    // FormatPattern(value, text()).
    QString pattern(const QVariant &value) const;

    // The compiled form of a format text from a small per-thread cache of
    // the texts used last (a grid's few column and total formats).
    static CompiledFormat cached(const QString &format);

    struct Parsed;

private:
    std::shared_ptr<const Parsed> m;
};

} // namespace orvalis
