/*
 * Checks ScrambleText in both directions. Scrambling any text, whether empty, a connection string,
 * a surrogate pair, NUL or U+FFFF, gives a non-empty string of ASCII 33–126 that unscrambles back
 * to the input. Scrambling also hides the words of a connection string. Malformed scrambled text,
 * whether shortened, odd in form or empty, unscrambles to an empty string.
 */
#include "db/MdlAngou.h"

#include <gtest/gtest.h>

using namespace orvalis;

TEST(Scrambler, RoundTripsEveryKindOfText)
{
    QString allBmp;
    // Stepping by 97 from 1 crosses 0xD800–0xDFFF, so the text also holds lone surrogate code
    // units.
    for (int u = 1; u < 0x10000; u += 97)
        allBmp += QChar(char16_t(u));
    const QString texts[] = {QString(),
                             QStringLiteral("a"),
                             QStringLiteral("Provider=SQLOLEDB.1;Password=pw;User ID=sa;Data Source=srv"),
                             QStringLiteral("日本語のパスワード～〜①髙"),
                             QStringLiteral("\U0001F600 emoji"),
                             QString(QChar(0xFFFF)) + QChar(0x0000) + QChar(0x007F),
                             allBmp};
    for (const QString &text : texts) {
        const QString scrambled = ScrambleText(AngouMode::Scramble, text);
        EXPECT_FALSE(scrambled.isEmpty());
        for (const QChar c : scrambled)
            EXPECT_TRUE(c.unicode() >= 33 && c.unicode() <= 126) << "printable symbols only";
        EXPECT_EQ(ScrambleText(AngouMode::Unscramble, scrambled), text);
    }
}

TEST(Scrambler, HidesKeysAndPasswordsAndRejectsBadInput)
{
    const QString scrambled =
        ScrambleText(AngouMode::Scramble, QStringLiteral("Provider=MSDASQL.1;Password=secret;User ID=admin"));
    EXPECT_FALSE(scrambled.contains(QStringLiteral("secret")));
    EXPECT_FALSE(scrambled.contains(QStringLiteral("Password")));
    EXPECT_FALSE(scrambled.contains(QStringLiteral("admin")));
    EXPECT_GE(scrambled.size(), 1 + 2 * 48);

    EXPECT_EQ(ScrambleText(AngouMode::Unscramble, QStringLiteral("$abcdef")), QString()) << "even lead";
    EXPECT_EQ(ScrambleText(AngouMode::Unscramble, QString()), QString());
    // With the last character removed, the result must be an empty string rather than a shortened
    // original.
    EXPECT_EQ(ScrambleText(AngouMode::Unscramble, scrambled.left(scrambled.size() - 1)), QString())
        << "a cut text is an error, not a shorter text";
    EXPECT_EQ(ScrambleText(AngouMode::Unscramble, QStringLiteral("#!!!a")), QString());
}
