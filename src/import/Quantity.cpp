/*
 * Gives the rounding name for messages, detects a third or fourth decimal, rounds quantities to
 * two decimals by their third decimal, and multiplies a quantity by a unit price into a whole
 * amount.
 */
#include "import/Quantity.h"

#include <limits>

namespace zelbor::import {

using data::Money;

QString roundingName(QuantityRounding rounding) {
    switch (rounding) {
    case QuantityRounding::Down:
        return QStringLiteral("切り捨て");
    case QuantityRounding::Up:
        return QStringLiteral("切り上げ");
    case QuantityRounding::HalfUp:
        break;
    }
    return QStringLiteral("四捨五入");
}

bool hasMoreThanTwoDecimals(Money quantity) {
    return quantity.units() % 100 != 0;
}

Money roundQuantity(Money quantity, QuantityRounding rounding) {
    // The fourth decimal is dropped first, so only the third decides the rounding. For example,
    // 1.2349 becomes 1.234 and then 1.23 by half-up.
    const Money threeDecimals = quantity.rounded(3, Money::Rounding::Down);
    switch (rounding) {
    case QuantityRounding::Down:
        return threeDecimals.rounded(2, Money::Rounding::Down);
    case QuantityRounding::Up:
        return threeDecimals.rounded(2, Money::Rounding::Up);
    case QuantityRounding::HalfUp:
        break;
    }
    return threeDecimals.rounded(2, Money::Rounding::HalfAwayFromZero);
}

std::optional<Money> amountOf(Money quantity, Money unitPrice) {
    __extension__ typedef __int128 Wide;
    // The product of two scaled values is divided by scale twice to give whole units, truncating
    // toward zero. The 128-bit width keeps the product from overflowing.
    const Wide whole = static_cast<Wide>(quantity.units()) * unitPrice.units() /
                       (static_cast<Wide>(Money::scale) * Money::scale);
    // The bound leaves room for fromInteger to multiply the result back by scale within qint64.
    if (whole > std::numeric_limits<qint64>::max() / Money::scale ||
        whole < std::numeric_limits<qint64>::min() / Money::scale)
        return std::nullopt;
    return Money::fromInteger(static_cast<qint64>(whole));
}

} // namespace zelbor::import
