/*
 * Tests the text helpers that work in CP932 bytes, check name characters, build search keys,
 * convert character widths and turn variants into numbers. The byte helpers measure and cut text
 * by CP932 byte positions, where half-width characters take one byte and kanji or full-width
 * characters take two. Each case table prints its input on failure.
 */
#include "text/TextUtil.h"

#include <gtest/gtest.h>

using namespace zelbor::text;

TEST(TextUtil, QuoteSqlDoublesApostrophesOnly) {
    // Double quotes are left alone; only apostrophes are doubled for SQL literals.
    EXPECT_EQ(QuoteSql(QStringLiteral("H'=1'00")), QStringLiteral("H''=1''00"));
    EXPECT_EQ(QuoteSql(QString()), QString());
    EXPECT_EQ(QuoteSql(QStringLiteral("\"a\"")), QStringLiteral("\"a\""));
}

TEST(TextUtil, AnsiLengthCountsCp932Bytes) {
    struct Case {
        QString text;
        qint32 bytes;
    };
    // Half-width katakana count one byte each, kanji and full-width letters two. A character CP932
    // lacks, such as the emoji, counts as the single byte it is replaced by.
    for (const Case& c : {Case{QString(), 0}, Case{QStringLiteral("AB"), 2},
                          Case{QStringLiteral("ｱｲ"), 2}, Case{QStringLiteral("漢字"), 4},
                          Case{QStringLiteral("ＲＣ造ab"), 8}, Case{QStringLiteral("😀"), 1}})
        EXPECT_EQ(AnsiLength(c.text), c.bytes) << c.text.toStdString();
}

TEST(TextUtil, MidAnsiCutsAtBytePositions) {
    const QString text = QStringLiteral("AB漢字C");
    struct Case {
        qint16 start;
        qint16 length;
        QString expected;
    };
    // Start is a 1-based byte position, and a length of 0 means the rest of the text. In "AB漢字C",
    // 漢 takes bytes 3 to 4 and 字 bytes 5 to 6, so starting at 5 gives "字C". Cutting three bytes
    // from 3 leaves the lead byte of 字 alone, which becomes a NUL character.
    const Case cases[] = {
        {1, 2, QStringLiteral("AB")},
        {3, 2, QStringLiteral("漢")},
        {3, 0, QStringLiteral("漢字C")},
        {5, 10, QStringLiteral("字C")},
        {8, 1, QString()},
        {3, 3, QStringLiteral("漢") + QChar(u'\0')}, // a lone lead byte at the end
    };
    for (const Case& c : cases)
        EXPECT_EQ(MidAnsi(text, c.start, c.length), c.expected) << c.start << "," << c.length;
    // A trail byte 0x5C alone is a backslash.
    EXPECT_EQ(MidAnsi(QStringLiteral("表"), 2, 1), QStringLiteral("\\"));
}

TEST(TextUtil, TruncateAnsiNeverSplitsADoubleByteCharacter) {
    const QString text = QStringLiteral("漢字AB");
    struct Case {
        qint16 n;
        QString expected;
    };
    // In "漢字AB", 3 bytes hold only 漢, because 字 would need bytes 3 to 4. With 1 byte even 漢 does
    // not fit, so the result is empty.
    for (const Case& c : {Case{3, QStringLiteral("漢")}, Case{4, QStringLiteral("漢字")},
                          Case{5, QStringLiteral("漢字A")}, Case{10, text}, Case{6, text},
                          Case{1, QString()}, Case{0, QString()}})
        EXPECT_EQ(TruncateAnsi(text, c.n), c.expected) << c.n;
    // 表 would take bytes 2 to 3, so a limit of 2 keeps only "A".
    EXPECT_EQ(TruncateAnsi(QStringLiteral("A表"), 2), QStringLiteral("A"));
}

TEST(TextUtil, SplitAnsiAtMovesASplitCharacterToTheTail) {
    const QString text = QStringLiteral("AB漢字");
    struct Case {
        qint16 n;
        bool split;
        QString head;
        QString tail;
    };
    // n is the byte limit of the head. In "AB漢字", a limit of 3 or 5 would cut a kanji in half, so
    // that kanji moves to the tail. When the whole text fits in n, the call returns false and
    // leaves head and tail as they were.
    const Case cases[] = {
        {3, true, QStringLiteral("AB"), QStringLiteral("漢字")},
        {4, true, QStringLiteral("AB漢"), QStringLiteral("字")},
        {5, true, QStringLiteral("AB漢"), QStringLiteral("字")},
        {2, true, QStringLiteral("AB"), QStringLiteral("漢字")},
        {6, false, QStringLiteral("h"), QStringLiteral("t")},
    };
    for (const Case& c : cases) {
        QString head = QStringLiteral("h");
        QString tail = QStringLiteral("t");
        EXPECT_EQ(SplitAnsiAt(text, c.n, head, tail), c.split) << c.n;
        EXPECT_EQ(head, c.head) << c.n;
        EXPECT_EQ(tail, c.tail) << c.n;
    }
}

TEST(TextUtil, ForbiddenNameCharactersByMode) {
    struct Case {
        QString text;
        quint8 mode;
        bool forbidden;
    };
    // Mode 0 forbids spaces of both widths and the dot. Mode 1 allows spaces but forbids the dot,
    // quotation marks, the apostrophe and the backslash. Mode 2 allows the dot, and half-width
    // katakana pass in mode 0.
    const Case cases[] = {
        {QStringLiteral("a b"), 0, true},  {QStringLiteral("a b"), 1, false},
        {QStringLiteral("a　b"), 0, true}, {QStringLiteral("a　b"), 1, false},
        {QStringLiteral("a.b"), 0, true},  {QStringLiteral("a.b"), 1, true},
        {QStringLiteral("a\"b"), 1, true}, {QStringLiteral("it's"), 1, true},
        {QStringLiteral("a\\b"), 1, true}, {QStringLiteral("x?"), 0, true},
        {QStringLiteral("a.b"), 2, false}, {QStringLiteral("工事ﾃﾞｰﾀ"), 0, false},
        {QStringLiteral("！"), 0, false}, // full-width forms are allowed
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasForbiddenNameChar(c.text, c.mode), c.forbidden)
            << c.text.toStdString() << " mode " << int(c.mode);
}

TEST(TextUtil, RemoveSpacesDropsBothWidths) {
    // Only half-width and full-width spaces are removed; a tab is kept.
    EXPECT_EQ(RemoveSpaces(QStringLiteral(" a　b c ")), QStringLiteral("abc"));
    EXPECT_EQ(RemoveSpaces(QStringLiteral("\t")), QStringLiteral("\t"));
}

TEST(TextUtil, SearchKeyIsHalfWidthUpperCaseWithoutSpaces) {
    struct Case {
        QString text;
        QString key;
    };
    // Full-width letters and digits become half-width upper case, and spaces disappear. Katakana
    // become half-width with separate sound marks, and full-width punctuation becomes its
    // half-width form. Hiragana and kanji stay as they are, as do small katakana with no
    // half-width form.
    const Case cases[] = {
        {QStringLiteral("ａｂｃ　ｄｅ"), QStringLiteral("ABCDE")},
        {QStringLiteral("  　 "), QString()},
        {QStringLiteral(" ｺﾝｸﾘｰﾄ "), QStringLiteral("ｺﾝｸﾘｰﾄ")},
        {QStringLiteral("コンクリート"), QStringLiteral("ｺﾝｸﾘｰﾄ")},
        {QStringLiteral("ガス　パイプ"), QStringLiteral("ｶﾞｽﾊﾟｲﾌﾟ")},
        {QStringLiteral("ヴァイオリン"), QStringLiteral("ｳﾞｧｲｵﾘﾝ")},
        {QStringLiteral("。「」、・ー"), QStringLiteral("｡｢｣､･ｰ")},
        {QStringLiteral("Ｆｃ＝２１"), QStringLiteral("FC=21")},
        {QStringLiteral("ＲＣ造 地上３階"), QStringLiteral("RC造地上3階")},
        {QStringLiteral("（～）－＼"), QStringLiteral("(~)-\\")},
        {QStringLiteral("ひらがな漢字"), QStringLiteral("ひらがな漢字")},
        {QStringLiteral("ヵヶヮ"), QStringLiteral("ヵヶヮ")},
        {QStringLiteral("abc"), QStringLiteral("ABC")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSrchKey(c.text), c.key) << c.text.toStdString();
}

TEST(TextUtil, HalfWidthTableCoversEveryKatakanaThatHasAForm) {
    // Every full-width katakana with a half-width form must come back to itself through the
    // code page's half-width row: one base character, optionally with a sound mark.
    for (char16_t c = 0x30A1; c <= 0x30FA; ++c) {
        const QString half = ToHalfWidthUpper(QString(QChar(c)));
        // Katakana with no half-width form come back unchanged and are skipped.
        if (half == QString(QChar(c)))
            continue;
        ASSERT_FALSE(half.isEmpty());
        EXPECT_GE(half[0].unicode(), 0xFF66) << int(c);
        EXPECT_LE(half[0].unicode(), 0xFF9D) << int(c);
        if (half.size() == 2) {
            EXPECT_TRUE(half[1] == QChar(u'ﾞ') || half[1] == QChar(u'ﾟ')) << int(c);
        }
        // NFKC joins a half-width base and its sound mark back into the full-width character, so
        // this proves the conversion loses nothing.
        const QString again = half.normalized(QString::NormalizationForm_KC);
        EXPECT_EQ(again, QString(QChar(c))) << int(c);
    }
}

TEST(TextUtil, NullToNumbersRoundHalfToEven) {
    struct Case {
        QVariant value;
        qint16 asInt;
        quint8 asByte;
    };
    // Null and typed-null variants give 0. Halves round to the even neighbour: 2.5 gives 2, 3.5
    // gives 4 and -2.5 gives -2. The byte form of a negative number gives 0, and numeric strings
    // are parsed.
    const Case cases[] = {
        {QVariant(), 0, 0},
        {QVariant(QMetaType(QMetaType::Int)), 0, 0},
        {QVariant(2.5), 2, 2},
        {QVariant(3.5), 4, 4},
        {QVariant(-2.5), -2, 0},
        {QVariant(7), 7, 7},
        {QVariant(QStringLiteral("12")), 12, 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NullToInt(c.value), c.asInt) << c.value.toString().toStdString();
        EXPECT_EQ(NullToByte(c.value), c.asByte) << c.value.toString().toStdString();
    }
}

TEST(TextUtil, FullWidthUpperCaseMeetsNamesStoredInEitherWidth) {
    struct Case {
        QString text;
        QString full;
    };
    // Half-width katakana followed by a sound mark merge into one full-width character, as in ｶﾞ
    // to ガ. A space becomes the full-width space, and a sound mark with no base becomes the
    // standalone ゛.
    const Case cases[] = {
        {QStringLiteral("c30r_ribcﾍﾝｶﾝﾏｽﾀｰ.mdf"),
         QStringLiteral("Ｃ３０Ｒ＿ＲＩＢＣヘンカンマスター．ＭＤＦ")},
        {QStringLiteral("ｶﾞｽﾊﾟｲﾌﾟ ｳﾞ"), QStringLiteral("ガスパイプ　ヴ")},
        {QStringLiteral("D:\\ZTK3"), QStringLiteral("Ｄ：＼ＺＴＫ３")},
        {QStringLiteral("ａｂ変換"), QStringLiteral("ＡＢ変換")},
        {QStringLiteral("ﾞｱ"), QStringLiteral("゛ア")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToFullWidthUpper(c.text), c.full) << c.text.toStdString();
}
