/*
 * Checks how project names become fixed-width name lines. cutIntoLines splits text into lines of a
 * given byte width. composeDetailName builds up to six lines from a part name and an upper and
 * lower name. composeSummaryName builds three lines from a part name and a specification. The two
 * helpers fill only the detail or only the summary fields of NameImportSettings, so each case
 * exercises one group of settings and leaves the other at its defaults.
 */
#include "import/NameComposer.h"

#include <gtest/gtest.h>

using namespace zelbor::import;

namespace {

// Sets only nameType, nameType2 and blanks; the summary fields keep whatever NameImportSettings
// starts with.
NameImportSettings detail(int nameType, int nameType2, int blanks) {
    NameImportSettings settings;
    settings.nameType = nameType;
    settings.nameType2 = nameType2;
    settings.blanks = blanks;
    return settings;
}

NameImportSettings summary(int summaryName, int summaryBlanks) {
    NameImportSettings settings;
    settings.summaryName = summaryName;
    settings.summaryBlanks = summaryBlanks;
    return settings;
}

// Builds test text from UTF-8 literals, so a double-byte character such as 鉄 can be repeated to an
// exact width of two bytes per copy.
QString repeat(const char* text, int times) {
    return QString::fromUtf8(text).repeated(times);
}

} // namespace

TEST(NameComposer, CutsLinesOf16BytesAndNeverSplitsADoubleByteCharacter) {
    // An empty string gives no lines at all, and exactly 16 single-byte characters still fit on
    // one line.
    EXPECT_EQ(cutIntoLines(QString(), 16), QStringList());
    EXPECT_EQ(cutIntoLines(repeat("a", 16), 16), QStringList{repeat("a", 16)});
    EXPECT_EQ(cutIntoLines(repeat("a", 17), 16),
              (QStringList{repeat("a", 16), QStringLiteral("a")}));
    // Byte 16 would be the first half of 鉄: that line keeps 15 bytes.
    EXPECT_EQ(cutIntoLines(QStringLiteral("a") + repeat("鉄", 8), 16),
              (QStringList{QStringLiteral("a") + repeat("鉄", 7), QStringLiteral("鉄")}));
    // Half-width katakana are single bytes.
    EXPECT_EQ(cutIntoLines(repeat("ｱ", 20), 16), (QStringList{repeat("ｱ", 16), repeat("ｱ", 4)}));
}

TEST(NameComposer, DetailNamesForEverySetting) {
    const QString p16 = repeat("P", 16);
    const QString p20 = repeat("P", 20);
    const QString u20 = repeat("U", 20);
    struct Case {
        const char* what;
        QString partName;
        QString upper;
        QString lower;
        NameImportSettings settings;
        QStringList lines;
    };
    // Widths count a double-byte character as two bytes. In the long split part, a plus sixteen 鉄
    // is 33 bytes and is cut into 15, 16 and 2. With nameType 4, p20 plus u20 would take four
    // lines apart, so the two are joined and recut as 16 P, then 4 P with 12 U, then 8 U; p16 plus
    // u20 takes only three lines and stays apart. With blanks 2, 外壁 is 4 bytes, so six 鉄 fill the
    // first line. With blanks 0, 外 壁 is 5 bytes plus five 鉄, which leaves a 15-byte line.
    const Case cases[] = {
        {"apart",
         QStringLiteral("外壁"),
         QStringLiteral("モルタル塗り"),
         QStringLiteral("金ごて"),
         detail(1, 0, 0),
         {QStringLiteral("外壁"), QStringLiteral("モルタル塗り"), QStringLiteral("金ごて")}},
        {"apart, a blank part gives no line",
         QStringLiteral("  "),
         QStringLiteral("床"),
         QStringLiteral("ﾀｲﾙ"),
         detail(1, 0, 0),
         {QStringLiteral("床"), QStringLiteral("ﾀｲﾙ")}},
        {"apart, each part on its own lines",
         p20,
         u20,
         QStringLiteral("D"),
         detail(1, 0, 0),
         {p16, QStringLiteral("PPPP"), repeat("U", 16), QStringLiteral("UUUU"),
          QStringLiteral("D")}},
        {"apart, a long split part takes three lines",
         QStringLiteral("a") + repeat("鉄", 16),
         QString(),
         QString(),
         detail(1, 0, 0),
         {QStringLiteral("a") + repeat("鉄", 7), repeat("鉄", 8), QStringLiteral("鉄")}},
        {"part name apart, names joined",
         QStringLiteral("外壁"),
         QStringLiteral("コンクリート打設"),
         QStringLiteral("ポンプ車"),
         detail(2, 0, 0),
         {QStringLiteral("外壁"), QStringLiteral("コンクリート打設"), QStringLiteral("ポンプ車")}},
        {"joined",
         QStringLiteral("外壁 "),
         QStringLiteral("モルタル"),
         QStringLiteral("塗り"),
         detail(3, 0, 0),
         {QStringLiteral("外壁モルタル塗り")}},
        {"joined keeps inner and leading blanks with 0",
         QStringLiteral(" 外 壁"),
         QStringLiteral("塗り　"),
         QString(),
         detail(3, 0, 0),
         {QStringLiteral(" 外 壁塗り　")}},
        {"joined without blanks with 1",
         QStringLiteral(" 外 壁"),
         QStringLiteral("塗り　"),
         QString(),
         detail(3, 0, 1),
         {QStringLiteral("外壁塗り")}},
        {"long rule, three lines stay apart",
         p16,
         u20,
         QString(),
         detail(4, 1, 2),
         {p16, repeat("U", 16), QStringLiteral("UUUU")}},
        {"long rule, four lines are joined",
         p20,
         u20,
         QString(),
         detail(4, 1, 2),
         {p16, repeat("P", 4) + repeat("U", 12), repeat("U", 8)}},
        {"long rule, part name apart below four lines",
         QStringLiteral("外壁"),
         QStringLiteral("モルタル"),
         QStringLiteral("塗り"),
         detail(4, 2, 2),
         {QStringLiteral("外壁"), QStringLiteral("モルタル塗り")}},
        {"long rule removes blanks only when joining with 2",
         QStringLiteral("外 壁"),
         repeat("鉄", 16),
         repeat("筋", 16),
         detail(4, 2, 2),
         {QStringLiteral("外壁") + repeat("鉄", 6), repeat("鉄", 8),
          repeat("鉄", 2) + repeat("筋", 6), repeat("筋", 8), repeat("筋", 2)}},
        {"long rule keeps blanks when joining with 0",
         QStringLiteral("外 壁"),
         repeat("鉄", 16),
         repeat("筋", 16),
         detail(4, 2, 0),
         {QStringLiteral("外 壁") + repeat("鉄", 5), repeat("鉄", 8),
          repeat("鉄", 3) + repeat("筋", 5), repeat("筋", 8), repeat("筋", 3)}},
        {"six lines at most",
         repeat("P", 40),
         repeat("U", 40),
         QString(),
         detail(1, 0, 0),
         {p16, p16, repeat("P", 8), repeat("U", 16), repeat("U", 16), repeat("U", 8)}},
    };
    for (const Case& c : cases) {
        const DetailName name = composeDetailName(c.partName, c.upper, c.lower, c.settings);
        // Every case is checked at all six positions, and QStringList::value gives an empty string
        // past the end, so a short expected list also asserts that the remaining lines are empty.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(name[i], c.lines.value(i)) << c.what << ", line " << i + 1;
    }
}

TEST(NameComposer, SummaryNames) {
    // Ten 鉄 are 20 bytes. With a leading a, the joined name is 41 bytes, and the 32-byte first
    // line stops at 31 bytes (a plus fifteen 鉄) rather than split the sixteenth, leaving five 鉄
    // for the second line.
    const QString long20 = repeat("鉄", 10);
    struct Case {
        const char* what;
        QString partName;
        QString specification;
        NameImportSettings settings;
        SummaryName lines;
    };
    // The cases show that a trailing blank of the part name goes even when blanks are kept. A
    // blank part name lets the specification move up to the first line. summaryBlanks 1 removes
    // half-width and full-width blanks, while 2 keeps the inner and leading ones.
    const Case cases[] = {
        {"name only",
         QStringLiteral("建築工事 "),
         QStringLiteral("RC造"),
         summary(0, 0),
         {QStringLiteral("建築工事"), QString(), QString()}},
        {"apart",
         QStringLiteral("建築工事"),
         QStringLiteral("RC造"),
         summary(1, 0),
         {QStringLiteral("建築工事"), QStringLiteral("RC造"), QString()}},
        {"apart, blank name",
         QStringLiteral("  "),
         QStringLiteral("RC造"),
         summary(1, 0),
         {QStringLiteral("RC造"), QString(), QString()}},
        {"joined",
         QStringLiteral("建築"),
         QStringLiteral("工事"),
         summary(2, 0),
         {QStringLiteral("建築工事"), QString(), QString()}},
        {"joined past 32 bytes",
         QStringLiteral("a") + long20,
         long20,
         summary(2, 0),
         {QStringLiteral("a") + repeat("鉄", 15), repeat("鉄", 5), QString()}},
        {"blanks removed",
         QStringLiteral(" 建 築　工事"),
         QString(),
         summary(0, 1),
         {QStringLiteral("建築工事"), QString(), QString()}},
        {"a missing setting keeps blanks",
         QStringLiteral(" 建築 工事 "),
         QString(),
         summary(0, 2),
         {QStringLiteral(" 建築 工事"), QString(), QString()}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(composeSummaryName(c.partName, c.specification, c.settings), c.lines) << c.what;
}
