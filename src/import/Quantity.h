#pragma once

#include "data/Money.h"

#include <QString>
#include <algorithm>
#include <optional>

// Quantities of the chosen price column: the check for a third decimal and the rounding to two.
namespace zelbor::import {

enum class QuantityRounding { Down = 1, HalfUp = 2, Up = 3 }; // 切り捨て, 四捨五入, 切り上げ

// The index of the chosen quantity set (1, 2 or 3) among a row's three sets.
inline std::size_t priceSetIndex(int quantitySet) {
    return std::size_t(std::clamp(quantitySet, 1, 3) - 1);
}

// The name the messages use: "切り捨て", "四捨五入" or "切り上げ".
QString roundingName(QuantityRounding rounding);

// A non-zero third or fourth decimal.
bool hasMoreThanTwoDecimals(data::Money quantity);

// To two decimals by the third decimal alone: toward zero, half away from zero, or away from
// zero when it is not 0.
data::Money roundQuantity(data::Money quantity, QuantityRounding rounding);

// 数量 × 単価 cut to a whole number toward zero; nullopt when it leaves the money range.
std::optional<data::Money> amountOf(data::Money quantity, data::Money unitPrice);

} // namespace zelbor::import
