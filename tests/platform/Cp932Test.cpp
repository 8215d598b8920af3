/*
 * Checks the CP932 helpers: a byte-for-byte round trip against a fixture pair, replacement of
 * characters outside the code page, lead-byte and double-byte classification, and how lone bytes
 * decode.
 */
#include "platform/Cp932.h"

#include "TempHome.h"

#include <gtest/gtest.h>

using namespace zelbor;
namespace cp932 = platform::cp932;

TEST(Cp932, FixtureConvertsBothWaysByteForByte) {
    const QByteArray ansi = test::readFile(test::fixturePath(QStringLiteral("cp932-sample.txt")));
    const QString text = QString::fromUtf8(
        test::readFile(test::fixturePath(QStringLiteral("cp932-sample.utf8.txt"))));
    ASSERT_FALSE(ansi.isEmpty());
    EXPECT_EQ(cp932::decode(ansi), text);
    EXPECT_EQ(cp932::encode(text), ansi);
}

TEST(Cp932, UnrepresentableCharactersBecomeOneQuestionMark) {
    // Each unrepresentable character becomes exactly one '?', even the emoji that takes two UTF-16
    // units.
    EXPECT_EQ(cp932::encode(QStringLiteral("a\U0001F600b")), QByteArray("a?b"));
    EXPECT_EQ(cp932::encode(QStringLiteral("한")), QByteArray("?"));
    EXPECT_EQ(cp932::encode(QString()), QByteArray());
}

TEST(Cp932, LeadBytesAndDoubleByteCharacters) {
    struct Case {
        unsigned char byte;
        bool lead;
    };
    // The lead ranges are 0x81–0x9F and 0xE0–0xFC. 0x80, 0xFD and the single-byte range 0xA0–0xDF
    // are not leads.
    for (const Case c : {Case{0x81, true}, Case{0x9F, true}, Case{0xE0, true}, Case{0xFC, true},
                         Case{0x80, false}, Case{0xA0, false}, Case{0xB1, false}, Case{0xDF, false},
                         Case{0x41, false}, Case{0xFD, false}})
        EXPECT_EQ(cp932::isLeadByte(c.byte), c.lead) << int(c.byte);
    EXPECT_TRUE(cp932::isDoubleByte(QChar(u'漢')));
    EXPECT_TRUE(cp932::isDoubleByte(QChar(u'Ａ')));
    // Full-width Ａ takes two bytes, while half-width ｱ and ASCII A take one.
    EXPECT_FALSE(cp932::isDoubleByte(QChar(u'ｱ')));
    EXPECT_FALSE(cp932::isDoubleByte(QChar(u'A')));
}

TEST(Cp932, LoneBytesDecodeAsWindowsDoes) {
    // A lead byte at the end is NUL; a trail byte alone is what it means by itself.
    EXPECT_EQ(cp932::decode(QByteArray("A\x95")), QString(QStringLiteral("A")) + QChar(u'\0'));
    EXPECT_EQ(cp932::decode(QByteArray("\x5C")), QStringLiteral("\\"));
    EXPECT_EQ(cp932::decode(QByteArray("\xB1")), QStringLiteral("ｱ"));
}
