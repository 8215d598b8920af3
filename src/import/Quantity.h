#pragma once

#include "data/Money.h"

#include <QString>
#include <optional>

// Quantities of the chosen price column: the check for a third decimal and the rounding to two.
namespace zelbor::import {

enum class QuantityRounding { Down = 1, HalfUp = 2, Up = 3 }; // 切り捨て, 四捨五入, 切り上げ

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
