/*
 * Tests SuggestionIndex in memory, without a database. Entries go in through addEntry, unit
 * spellings through addUnitPair, and build must run before suggest. suggest takes a line of names,
 * specifications and a unit, plus a count. It returns ranked results that hold a score and the
 * position of an entry, which entry() resolves back to the Entry. Texts added with addText after
 * build count at once.
 */
#include "suggest/SuggestionIndex.h"

#include <gtest/gtest.h>

using namespace zelbor::suggest;

namespace {

// Sets both master and priority from one number, so in these tests a lower number means the
// higher-priority master. Names and specifications beyond three are dropped, because Entry holds
// three of each.
Entry entry(const QString& code, QStringList names, QStringList specs, const QString& unit,
            int priority = 1) {
    Entry e;
    e.master = qint16(priority);
    e.priority = priority;
    e.code = code;
    for (qsizetype i = 0; i < names.size() && i < 3; ++i)
        e.names[std::size_t(i)] = names[i];
    for (qsizetype i = 0; i < specs.size() && i < 3; ++i)
        e.specs[std::size_t(i)] = specs[i];
    e.unit = unit;
    return e;
}

// A small master whose entries differ in the ways lines miss them by: grade, size, unit.
class Suggestions : public ::testing::Test {
protected:
    // Each pair of entries differs in just one thing: grade, thickness or unit. A suggestion can
    // only pick the right one by weighing that difference.
    void SetUp() override {
        add(entry(QStringLiteral("C-FC21"), {QStringLiteral("普通コンクリート打設")},
                  {QStringLiteral("Ｆｃ＝２１"), QStringLiteral("スランプ１８")},
                  QStringLiteral("ｍ3")));
        add(entry(QStringLiteral("C-FC24"), {QStringLiteral("普通コンクリート打設")},
                  {QStringLiteral("Ｆｃ＝２４"), QStringLiteral("スランプ１８")},
                  QStringLiteral("ｍ3")));
        add(entry(QStringLiteral("M-15"), {QStringLiteral("床モルタル金ごて")},
                  {QStringLiteral("厚１５ｍｍ"), QStringLiteral("防水剤入り")},
                  QStringLiteral("ｍ2")));
        add(entry(QStringLiteral("M-30"), {QStringLiteral("床モルタル金ごて")},
                  {QStringLiteral("厚３０ｍｍ"), QStringLiteral("防水剤入り")},
                  QStringLiteral("ｍ2")));
        add(entry(QStringLiteral("R-D13"), {QStringLiteral("異形鉄筋加工組立")},
                  {QStringLiteral("ＳＤ２９５Ａ"), QStringLiteral("Ｄ１３")},
                  QStringLiteral("ｔ")));
        add(entry(QStringLiteral("R-D13-P"), {QStringLiteral("異形鉄筋加工組立")},
                  {QStringLiteral("ＳＤ２９５Ａ"), QStringLiteral("Ｄ１３")},
                  QStringLiteral("箇所")));
        // Lets a line typed with ㎡ match entries stored with ｍ2. It is added before build, like
        // the entries.
        index.addUnitPair(QStringLiteral("㎡"), QStringLiteral("ｍ2"));
        index.build();
    }

    void add(const Entry& e) { index.addEntry(e); }

    // Takes the top of five results, or an empty code when nothing matches, so a case that finds
    // nothing fails by comparison instead of crashing.
    QString best(const Texts& line) {
        const auto found = index.suggest(line, 5);
        return found.isEmpty() ? QString() : index.entry(found.first().entry).code;
    }

    SuggestionIndex index;
};

} // namespace

TEST_F(Suggestions, FindTheEntryALineMissesByALittle) {
    const struct {
        const char* what;
        Texts line;
        const char* code;
    } cases[] = {
        {"width and separators",
         {{QStringLiteral("普通ｺﾝｸﾘｰﾄ打設")},
          {QStringLiteral("Fc24"), QStringLiteral("スランプ18")},
          QStringLiteral("m3")},
         "C-FC24"},
        {"specification lines in the other order",
         {{QStringLiteral("普通コンクリート打設")},
          {QStringLiteral("スランプ１８"), QStringLiteral("Ｆｃ＝２１")},
          QStringLiteral("ｍ3")},
         "C-FC21"},
        {"an abbreviation and the name split over lines",
         {{QStringLiteral("普通コン"), QStringLiteral("打設")},
          {QStringLiteral("Ｆｃ２４"), QStringLiteral("スランプ１８")},
          QStringLiteral("ｍ3")},
         "C-FC24"},
        {"a word added and spaces",
         {{QStringLiteral("床 モルタル 金ごて 材工共")},
          {QStringLiteral("厚30mm"), QStringLiteral("防水剤入り")},
          QStringLiteral("ｍ2")},
         "M-30"},
        {"a typing slip and the unit through the unit map",
         {{QStringLiteral("床モルタル金こて")},
          {QStringLiteral("厚15mm"), QStringLiteral("防水材入り")},
          QStringLiteral("㎡")},
         "M-15"},
        {"hiragana for katakana",
         {{QStringLiteral("ゆかモルタル金ごて")},
          {QStringLiteral("厚３０ｍｍ")},
          QStringLiteral("ｍ2")},
         "M-30"},
        {"the unit tells two entries of the same texts apart",
         {{QStringLiteral("異形鉄筋 加工組立")},
          {QStringLiteral("SD295A"), QStringLiteral("D13")},
          QStringLiteral("箇所")},
         "R-D13-P"},
    };
    // The case's description is printed on failure, because several cases share the same expected
    // code.
    for (const auto& c : cases)
        EXPECT_EQ(best(c.line), QString::fromUtf8(c.code)) << c.what;
}

TEST_F(Suggestions, ScoresRankWithinZeroAndOneAndNeedSomethingInCommon) {
    const Texts exact{{QStringLiteral("普通コンクリート打設")},
                      {QStringLiteral("Ｆｃ＝２１"), QStringLiteral("スランプ１８")},
                      QStringLiteral("ｍ3")};
    const auto found = index.suggest(exact, 5);
    // The other entries share at most stray characters with the line, so they fall below whatever
    // threshold suggest keeps and do not appear at all.
    ASSERT_EQ(found.size(), 2); // only the two concrete entries share more than a character
    // An exact line scores exactly 1.0. C-FC24 follows with a lower score because only its grade
    // differs.
    EXPECT_DOUBLE_EQ(found[0].score, 1.0);
    EXPECT_EQ(index.entry(found[0].entry).code, QStringLiteral("C-FC21"));
    EXPECT_EQ(index.entry(found[1].entry).code, QStringLiteral("C-FC24"));
    for (qsizetype i = 1; i < found.size(); ++i) {
        EXPECT_LE(found[i].score, found[i - 1].score);
        EXPECT_GE(found[i].score, 0.0);
    }
    // A line with nothing in common returns nothing, not low-scoring entries.
    EXPECT_TRUE(
        index.suggest({{QStringLiteral("仮設足場")}, {}, QStringLiteral("ｍ2")}, 5).isEmpty());
    // A count of zero returns nothing, and so does an index with no entries that was never built.
    EXPECT_TRUE(index.suggest(exact, 0).isEmpty());
    EXPECT_TRUE(SuggestionIndex().suggest(exact, 5).isEmpty());
}

TEST(SuggestionIndex, EqualScoresGoToTheMasterOfHigherPriority) {
    SuggestionIndex index;
    // B is added first but has priority 2. A winning the tie shows that priority, not insertion
    // order, breaks equal scores.
    index.addEntry(
        entry(QStringLiteral("B"), {QStringLiteral("鉄骨建方")}, {}, QStringLiteral("ｔ"), 2));
    index.addEntry(
        entry(QStringLiteral("A"), {QStringLiteral("鉄骨建方")}, {}, QStringLiteral("ｔ"), 1));
    index.build();
    const auto found = index.suggest({{QStringLiteral("鉄骨建方")}, {}, QStringLiteral("ｔ")}, 2);
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].score, found[1].score);
    EXPECT_EQ(index.entry(found[0].entry).code, QStringLiteral("A"));
}

TEST(SuggestionIndex, ConversionTextsAddedAfterTheBuildAreFoundAtOnce) {
    SuggestionIndex index;
    // addEntry returns the entry's position, which addText below needs to attach texts to it.
    const int paint = index.addEntry(entry(QStringLiteral("P"),
                                           {QStringLiteral("合成樹脂エマルションペイント塗り")},
                                           {QStringLiteral("２回塗り")}, QStringLiteral("ｍ2")));
    index.addEntry(entry(QStringLiteral("Q"), {QStringLiteral("アクリル樹脂塗料塗り")},
                         {QStringLiteral("２回塗り")}, QStringLiteral("ｍ2")));
    index.build();
    // "EP塗装" shares almost nothing with either name, so only the added text can lead to P.
    const Texts line{{QStringLiteral("EP塗装")}, {QStringLiteral("2回")}, QStringLiteral("ｍ2")};
    index.addText(paint, line);
    const auto found = index.suggest(line, 1);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(index.entry(found[0].entry).code, QStringLiteral("P"));
    // Once added, the line matches itself exactly and scores 1.0.
    EXPECT_DOUBLE_EQ(found[0].score, 1.0);
}
