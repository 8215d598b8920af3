#pragma once

#include <QString>
#include <QStringView>
#include <compare>
#include <optional>

namespace zelbor::data {

// A money value: a signed 64-bit count of ten-thousandths, as the host database keeps its money
// columns. Quantities, unit prices and amounts travel as Money so no binary floating point ever
// touches them. In the database a money column holds the count itself (an integer).
class Money {
public:
    static constexpr qint64 scale = 10000;

    enum class Rounding {
        HalfAwayFromZero, // 四捨五入
        Up,               // 切上げ: away from zero
        Down,             // 切捨て: toward zero
        HalfEven,
    };

    constexpr Money() = default;
    static constexpr Money fromUnits(qint64 units) { return Money(units); }
    static constexpr Money fromInteger(qint64 value) { return Money(value * scale); }

    // "1234.5", "-0.0001", "+12", ".5"; at most four decimals; nullopt for anything else.
    static std::optional<Money> parse(QStringView text);

    constexpr qint64 units() const { return units_; }
    constexpr bool isZero() const { return units_ == 0; }

    // Shortest decimal text: "1234.5", "12", "-0.0001".
    QString toString() const;
    // Exactly `decimals` places (0 to 4), rounded half away from zero.
    QString toFixed(int decimals) const;

    Money rounded(int decimals, Rounding mode) const;

    // The product of two money values, rounded to four decimals.
    static Money multiply(Money a, Money b, Rounding mode = Rounding::HalfAwayFromZero);

    constexpr Money operator+(Money other) const { return Money(units_ + other.units_); }
    constexpr Money operator-(Money other) const { return Money(units_ - other.units_); }
    constexpr Money operator-() const { return Money(-units_); }
    constexpr auto operator<=>(const Money&) const = default;

private:
    constexpr explicit Money(qint64 units) : units_(units) {}
    qint64 units_ = 0;
};

} // namespace zelbor::data
