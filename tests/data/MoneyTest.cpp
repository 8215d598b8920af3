/*
 * Checks that Money keeps decimal amounts exactly. Text is parsed into a whole count of units and
 * printed back in its shortest form. Values are rounded to fewer places under each rounding mode,
 * printed with a fixed number of places, multiplied exactly and compared.
 */
#include "data/Money.h"

#include <gtest/gtest.h>

using zelbor::data::Money;

TEST(Money, ParsesAndPrintsExactDecimals) {
    struct Case {
        const char* text;
        qint64 units;
        const char* shortest;
    };
    // The units column shows four decimal places: "1234.5" gives 12345000 and "-0.0001" gives -1.
    // Blanks around the number and a leading plus are accepted, and "-0" prints as "0".
    const Case cases[] = {
        {"1234.5", 12345000, "1234.5"},
        {"-0.0001", -1, "-0.0001"},
        {"12", 120000, "12"},
        {"+.5", 5000, "0.5"},
        {" 7.1250 ", 71250, "7.125"},
        {"-0", 0, "0"},
        {"999999999.9999", 9999999999999, "999999999.9999"},
    };
    for (const Case& c : cases) {
        const auto money = Money::parse(QString::fromUtf8(c.text));
        ASSERT_TRUE(money.has_value()) << c.text;
        EXPECT_EQ(money->units(), c.units) << c.text;
        EXPECT_EQ(money->toString(), QString::fromUtf8(c.shortest)) << c.text;
    }
    // Refused: empty text, a lone sign or point, a fifth decimal place, a thousands separator,
    // letters and a second point.
    for (const char* bad : {"", "-", "1.23456", "1,000", "abc", "1.2.3", "."})
        EXPECT_FALSE(Money::parse(QString::fromUtf8(bad)).has_value()) << bad;
}

TEST(Money, RoundsEachWayAndMultipliesExactly) {
    const Money value = *Money::parse(QStringLiteral("1.255"));
    // For 1.255 at two places, HalfAwayFromZero and Up both give 1.26, and Down drops the digit.
    // On -1.255 Down gives -1.25, so Down moves toward zero.
    EXPECT_EQ(value.rounded(2, Money::Rounding::HalfAwayFromZero).toString(),
              QStringLiteral("1.26"));
    EXPECT_EQ(value.rounded(2, Money::Rounding::Up).toString(), QStringLiteral("1.26"));
    EXPECT_EQ(value.rounded(2, Money::Rounding::Down).toString(), QStringLiteral("1.25"));
    EXPECT_EQ((-value).rounded(2, Money::Rounding::HalfAwayFromZero).toString(),
              QStringLiteral("-1.26"));
    EXPECT_EQ((-value).rounded(2, Money::Rounding::Down).toString(), QStringLiteral("-1.25"));
    // HalfEven takes 2.5 to its even neighbour 2. Up lifts 0.0001 to 0.001, the next step at three
    // places.
    EXPECT_EQ(Money::parse(QStringLiteral("2.5"))->rounded(0, Money::Rounding::HalfEven).toString(),
              QStringLiteral("2"));
    EXPECT_EQ(Money::parse(QStringLiteral("0.0001"))->rounded(3, Money::Rounding::Up).toString(),
              QStringLiteral("0.001"));
    EXPECT_EQ(value.toFixed(3), QStringLiteral("1.255"));
    EXPECT_EQ(Money::fromInteger(3).toFixed(2), QStringLiteral("3.00"));

    const Money quantity = *Money::parse(QStringLiteral("12.345"));
    const Money price = *Money::parse(QStringLiteral("1500.5"));
    // 12.345 × 1500.5 = 18523.6725 fits in four places. 0.0001 × 0.5 is half a unit and comes out
    // as exactly 1 unit.
    EXPECT_EQ(Money::multiply(quantity, price).toString(), QStringLiteral("18523.6725"));
    EXPECT_EQ(Money::multiply(*Money::parse(QStringLiteral("0.0001")),
                              *Money::parse(QStringLiteral("0.5")))
                  .units(),
              1);
    EXPECT_LT(Money::fromInteger(-1), Money());
}
