#include "MdlAngou.h"

#include <array>

namespace orvalis
{

namespace
{

// The rule's constants. Files written with other values cannot be read back.
constexpr int kLead = 0x23;           // odd: marks a non-empty text
constexpr int kEmptyLead = kLead + 1; // even: marks the empty text
constexpr std::array<int, 2> kOffset{5, 11};
constexpr int kStep = 90;                   // brings a symbol back below 127
constexpr QChar kEscape = QLatin1Char('!'); // announces one subtraction of kStep
constexpr int kFillerCount = 8;
constexpr char kFiller[] = "Kq7ZmW2x";
// The four hexadecimal digits d0 d1 d2 d3 of a code unit become the pairs
// (d2 d0) and (d3 d1).
constexpr std::array<int, 4> kOrder{2, 0, 3, 1};

int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

QString scramble(const QString &text)
{
    if (text.isEmpty())
        return QChar(kEmptyLead) + QString::fromLatin1(kFiller, kFillerCount);
    QString result{QChar(kLead)};
    for (const QChar c : text) {
        const QString hex = QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        for (int pair = 0; pair < 2; ++pair) {
            const int byte = hexValue(hex[kOrder[pair * 2]]) * 16 + hexValue(hex[kOrder[pair * 2 + 1]]);
            int code = byte + kLead + kOffset[pair];
            while (code > 126) {
                code -= kStep;
                result += kEscape;
            }
            result += QChar(code);
        }
    }
    return result;
}

QString unscramble(const QString &text)
{
    if (text.isEmpty() || (text[0].unicode() % 2) == 0)
        return {};
    const int lead = text[0].unicode();
    std::array<int, 4> digits{};
    std::array<int, 2> bytes{};
    int pair = 0;
    int escapes = 0;
    QString result;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i] == kEscape) {
            if (++escapes > 2)
                return {};
            continue;
        }
        const int byte = text[i].unicode() + escapes * kStep - lead - kOffset[pair];
        escapes = 0;
        if (byte < 0 || byte > 255)
            return {};
        bytes[pair] = byte;
        if (++pair < 2)
            continue;
        pair = 0;
        const std::array<int, 4> pairDigits{bytes[0] >> 4, bytes[0] & 15, bytes[1] >> 4, bytes[1] & 15};
        for (int k = 0; k < 4; ++k)
            digits[kOrder[k]] = pairDigits[k];
        result += QChar(char16_t((digits[0] << 12) | (digits[1] << 8) | (digits[2] << 4) | digits[3]));
    }
    if (pair != 0 || escapes != 0)
        return {};
    return result;
}

} // namespace

QString ScrambleText(AngouMode mode, const QString &text)
{
    return mode == AngouMode::Scramble ? scramble(text) : unscramble(text);
}

} // namespace orvalis
