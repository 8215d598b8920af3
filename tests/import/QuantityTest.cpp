/*
 * Tests the quantity rules the project check uses: finding a third or fourth decimal, rounding to
 * two decimals by the third decimal alone, and computing an amount cut toward zero, with overflow
 * given as nullopt.
 */
#include "import/Quantity.h"

#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::import;
using data::Money;

namespace {
// Dereferences the parsed value, so every literal in these tests must be valid Money text.
Money money(const char* text) {
    return *Money::parse(QString::fromLatin1(text));
}
} // namespace

TEST(Quantity, ThirdOrFourthDecimalIsFound) {
    for (const char* text : {"1.255", "0.0001", "-2.001", "3.1239"})
        EXPECT_TRUE(hasMoreThanTwoDecimals(money(text))) << text;
    for (const char* text : {"1.25", "0", "-7.1", "100"})
        EXPECT_FALSE(hasMoreThanTwoDecimals(money(text))) << text;
}

TEST(Quantity, RoundingLooksAtTheThirdDecimalOnly) {
    struct Case {
        const char* quantity;
        QuantityRounding rounding;
        const char* expected;
    };
    // Up and Down act on the magnitude: -1.231 rounds up to -1.24 and -1.239 down to -1.23. 1.2349
    // half-up gives 1.23 because only its third decimal, 4, counts.
    const Case cases[] = {
        {"1.234", QuantityRounding::Up, "1.24"},
        {"1.234", QuantityRounding::HalfUp, "1.23"},
        {"1.234", QuantityRounding::Down, "1.23"},
        {"1.235", QuantityRounding::HalfUp, "1.24"},
        {"1.2349", QuantityRounding::HalfUp, "1.23"},
        {"1.2301", QuantityRounding::Up, "1.23"}, // the fourth decimal is not looked at
        {"1.2399", QuantityRounding::Down, "1.23"},
        {"-1.235", QuantityRounding::HalfUp, "-1.24"},
        {"-1.231", QuantityRounding::Up, "-1.24"},
        {"-1.239", QuantityRounding::Down, "-1.23"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(roundQuantity(money(c.quantity), c.rounding), money(c.expected))
            << c.quantity << " " << roundingName(c.rounding).toStdString();
}

TEST(Quantity, AmountIsCutTowardZeroAndOverflowIsCaught) {
    // 1.24 × 1000.5 is 1240.62 and becomes 1240, and -1.5 × 3.3 is -4.95 and becomes -4.
    EXPECT_EQ(amountOf(money("1.24"), money("1000.5")), money("1240"));
    EXPECT_EQ(amountOf(money("-1.5"), money("3.3")), money("-4"));
    EXPECT_EQ(amountOf(money("999999"), money("999999999")), std::nullopt);
}
