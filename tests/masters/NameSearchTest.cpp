/*
 * Checks the name search functions against the rows NameSearchTest writes: listing names by
 * classification, text or code, each limited by a NameMasterFilter, and listing the variants of
 * one chosen name. The shown overloads turn a whole result into strings, so one EXPECT_EQ compares
 * content and order at once. Other tests cover several more points: search text and code act as
 * patterns where _ matches one character and % any run; codePattern builds a code start from three
 * boxes; listed variants are capped; and a failed statement gives an empty optional.
 */
#include "masters/NameSearch.h"

#include "NameSearchFixture.h"

using namespace zelbor;
using namespace zelbor::masters;

namespace {

// Each name as "master:line1/line2/line3:master's name".
QStringList shown(const std::optional<QList<NameEntry>>& entries) {
    EXPECT_TRUE(entries.has_value());
    QStringList result;
    for (const NameEntry& entry : entries.value_or(QList<NameEntry>()))
        result.append(
            QStringLiteral("%1:%2/%3/%4:%5")
                .arg(entry.nameMaster)
                .arg(entry.names[0], entry.names[1], entry.names[2], entry.nameMasterName));
    return result;
}

// Each variant as "code:spec1/spec2/spec3:unit:master".
QStringList shown(const std::optional<VariantList>& list) {
    EXPECT_TRUE(list.has_value());
    QStringList result;
    for (const work::PickedEntry& variant : list.value_or(VariantList()).variants)
        result.append(QStringLiteral("%1:%2/%3/%4:%5:%6")
                          .arg(variant.code, variant.specifications[0], variant.specifications[1],
                               variant.specifications[2], variant.unit, variant.nameMaster));
    return result;
}

// 1210000001 and 1210000002 appear once, as concrete, because their three lines make the same
// name; master 1 therefore has three entries in classification 1.
const QString concrete = QStringLiteral("1:普通コンクリート/ポンプ打設/:基本");
const QString formwork = QStringLiteral("1:型枠/普通合板/:基本");
const QString anchor = QStringLiteral("1:アンカー'ボルト//:基本");
const QString tiles = QStringLiteral("1:タイル張り//:基本");
const QString otherConcrete = QStringLiteral("2:普通コンクリート/特殊/:別");
const QString addedFormwork = QStringLiteral("3:型枠/化粧合板/:追加");

class NameSearch : public test::NameSearchTest {};

} // namespace

// The expected lists set each search's order. The classification and code searches put added
// formwork (化粧合板, master 3) ahead of formwork (普通合板, master 1), while the text search gives
// formwork first.
TEST_F(NameSearch, EachSearchListsTheNamesOfTheChosenNameMastersOnly) {
    // A default filter takes every master, as the cases that list masters 1, 2 and 3 show.
    const NameMasterFilter all;
    const NameMasterFilter firstAndThird{1, 3};
    struct Case {
        const char* search;
        std::optional<QList<NameEntry>> found;
        QStringList expected;
    };
    // An empty code matches every name in the chosen masters, both classifications included,
    // whereas empty search text finds nothing in the next test.
    const Case cases[] = {
        {"classification, every master",
         ListClassificationNames(1, all),
         {anchor, addedFormwork, formwork, concrete, otherConcrete}},
        {"classification, 1 and 3",
         ListClassificationNames(1, firstAndThird),
         {anchor, addedFormwork, formwork, concrete}},
        {"other classification", ListClassificationNames(2, firstAndThird), {tiles}},
        {"text, every master",
         SearchNamesByText(QStringLiteral("コンクリート"), all),
         {concrete, otherConcrete}},
        {"text, 1 and 3",
         SearchNamesByText(QStringLiteral("合板"), firstAndThird),
         {formwork, addedFormwork}},
        {"code, every master",
         SearchNamesByCode(QStringLiteral("121"), all),
         {addedFormwork, formwork, concrete, otherConcrete}},
        {"code, master 2 only", SearchNamesByCode(QStringLiteral("121"), {2}), {otherConcrete}},
        {"empty code",
         SearchNamesByCode(QString(), firstAndThird),
         {anchor, tiles, addedFormwork, formwork, concrete}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(c.found), c.expected) << c.search;
}

// A quote, alone or inside a word, finds the one name holding it, and a quote-balanced OR clause
// matches nothing, so the text is only compared and never run. '型_' finds both formwork names and
// '普通%板' only formwork, since concrete has no 板.
TEST_F(NameSearch, TheSearchTextIsAPatternButNeverPartOfTheStatement) {
    struct Case {
        QString text;
        QStringList expected;
    };
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("'"), {anchor}},
        {QStringLiteral("ー'ボ"), {anchor}},
        {QStringLiteral("' OR 1=1 OR '"), {}},
        {QStringLiteral("型_"), {formwork, addedFormwork}},
        {QStringLiteral("普通%板"), {formwork}},
        {QStringLiteral("ポンプ打設"), {concrete}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(SearchNamesByText(c.text, {})), c.expected) << c.text.toStdString();
    EXPECT_TRUE(shown(SearchNamesByCode(QStringLiteral("' OR ''='"), {})).isEmpty());
}

// Traced from the cases: the letter becomes a digit (B 1, E 2, M 3), and '?' or a space in any box
// becomes _. Empty boxes add nothing, so B, 2 and 1?3 give 121_3, and three empty boxes give an
// empty pattern.
TEST_F(NameSearch, TheCodePatternTakesTheThreeBoxesAsTheCodeStarts) {
    struct Case {
        QString letter, digit, digits, pattern;
    };
    const Case cases[] = {
        {QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("1?3"), QStringLiteral("121_3")},
        {QStringLiteral("E"), QString(), QString(), QStringLiteral("2")},
        {QStringLiteral("M"), QStringLiteral("?"), QStringLiteral("0 1"), QStringLiteral("3_0_1")},
        {QStringLiteral("?"), QStringLiteral("2"), QString(), QStringLiteral("_2")},
        {QStringLiteral(" "), QString(), QStringLiteral("9"), QStringLiteral("_9")},
        {QString(), QStringLiteral("2"), QStringLiteral("14"), QStringLiteral("214")},
        {QString(), QString(), QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codePattern(c.letter, c.digit, c.digits), c.pattern) << c.pattern.toStdString();

    // 1214300001 and 1214390001 begin with 1, 2, 1, any one, 3.
    EXPECT_EQ(
        shown(SearchNamesByCode(
            codePattern(QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("1?3")), {})),
        (QStringList{addedFormwork, formwork}));
    // Master 3 alone leaves only 1214390001, though master 1's 1214300001 also starts with 12143.
    EXPECT_EQ(shown(SearchNamesByCode(QStringLiteral("12143_"), {3})), QStringList{addedFormwork});
}

// names[3] is master 1's concrete name by the order the first test checks; the size and master
// asserts stop the test if that order changes.
TEST_F(NameSearch, ANamesVariantsAreThoseOfItsMasterAndClassificationByCode) {
    const auto names = ListClassificationNames(1, {});
    ASSERT_TRUE(names && names->size() == 5);
    const NameEntry& concreteName = (*names)[3];
    ASSERT_EQ(concreteName.nameMaster, 1);

    // A null third line and an empty one are the same name.
    const QStringList both{QStringLiteral("1210000001:Ｆｃ＝２１/ｽﾗﾝﾌﾟ18/:m3:1"),
                           QStringLiteral("1210000002:Ｆｃ＝２４//:m3:1")};
    // Classification 1 and no classification give the same two rows in code order; classification
    // 2 matches neither.
    EXPECT_EQ(shown(ListVariants(concreteName, 1)), both);
    EXPECT_EQ(shown(ListVariants(concreteName, std::nullopt)), both);
    EXPECT_TRUE(shown(ListVariants(concreteName, 2)).isEmpty());
    EXPECT_EQ(shown(ListVariants((*names)[0], std::nullopt)),
              QStringList{QStringLiteral("3100000001:Ｍ１６//:本:1")});

    // Each picked entry also carries the name's three lines, with the absent third as an empty
    // QString. With only two variants, more stays false.
    const auto variants = ListVariants(concreteName, std::nullopt);
    const work::PickedEntry& first = variants->variants.front();
    EXPECT_EQ(first.names, (std::array<QString, 3>{QStringLiteral("普通コンクリート"),
                                                   QStringLiteral("ポンプ打設"), QString()}));
    EXPECT_FALSE(variants->more);
}

// Adds exactly maxListedVariants variants of a new name, coded 9 and then the serial padded to
// nine digits (serial 1 gives 9000000001), so code order is serial order. many has empty second
// and third lines while the rows hold nulls.
TEST_F(NameSearch, ListedVariantsStopAtTheLimitAndSaySoWhenMoreExist) {
    const QVariant null;
    const NameEntry many{1, {QStringLiteral("多数"), QString(), QString()}, QString()};
    for (int serial = 1; serial <= maxListedVariants; ++serial)
        addName(1, QStringLiteral("9%1").arg(serial, 9, 10, QLatin1Char('0')), 1,
                {QStringLiteral("多数"), null, null}, {QString::number(serial), null, null},
                QStringLiteral("m"));

    const auto full = ListVariants(many, std::nullopt);
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->variants.size(), maxListedVariants);
    EXPECT_FALSE(full->more);

    // One more row, with the highest code, passes the limit. The list keeps maxListedVariants
    // entries and sets more, and its last kept entry is serial maxListedVariants, so the cut drops
    // rows from the end of code order.
    addName(1, QStringLiteral("9999999999"), 1, {QStringLiteral("多数"), null, null},
            {QStringLiteral("最後"), null, null}, QStringLiteral("m"));
    const auto cut = ListVariants(many, std::nullopt);
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->variants.size(), maxListedVariants);
    EXPECT_TRUE(cut->more);
    EXPECT_EQ(cut->variants.back().specifications[0], QString::number(maxListedVariants));
}

// Without 分類TBL, whose master names every entry shows, the name searches return no value and the
// connection keeps its errors for the caller. Dropping 名称TBL as well makes ListVariants fail too.
TEST_F(NameSearch, AFailingStatementGivesNothingAndLeavesTheError) {
    run(QStringLiteral("DROP TABLE 分類TBL"));
    EXPECT_FALSE(ListClassificationNames(1, {}).has_value());
    EXPECT_FALSE(data::masterConnection().errors().isEmpty());
    EXPECT_FALSE(SearchNamesByText(QStringLiteral("型"), {}).has_value());
    run(QStringLiteral("DROP TABLE 名称TBL"));
    EXPECT_FALSE(ListVariants({1, {QStringLiteral("型枠")}, QString()}, std::nullopt).has_value());
}
