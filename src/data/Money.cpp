/*
 * Implements fixed-point money arithmetic on a count of ten-thousandths: parsing, fixed and
 * shortest text, rounding to fewer decimals, and multiplication. Every rounding goes through
 * divideRounded, which works on 128-bit values so a product of two counts cannot overflow before
 * it is scaled back.
 */
#include "data/Money.h"

namespace zelbor::data {
namespace {

__extension__ typedef __int128 Wide;

// Divides keeping the sign, rounding the quotient as asked.
Wide divideRounded(Wide value, Wide divisor, Money::Rounding mode) {
    // The rounding is done on the magnitude and the sign put back, so the modes are symmetric:
    // -15/10 under HalfAwayFromZero gives magnitude 15, quotient 1, remainder 5, 10 >= 10, so 2,
    // then -2.
    const bool negative = value < 0;
    const Wide magnitude = negative ? -value : value;
    Wide quotient = magnitude / divisor;
    const Wide remainder = magnitude % divisor;
    switch (mode) {
    case Money::Rounding::HalfAwayFromZero:
        if (remainder * 2 >= divisor)
            ++quotient;
        break;
    case Money::Rounding::Up:
        if (remainder != 0)
            ++quotient;
        break;
    case Money::Rounding::Down:
        break;
    case Money::Rounding::HalfEven:
        // A tie goes to the even quotient: 25/10 stays at 2, while 35/10 becomes 4.
        if (remainder * 2 > divisor || (remainder * 2 == divisor && (quotient & 1) != 0))
            ++quotient;
        break;
    }
    return negative ? -quotient : quotient;
}

constexpr qint64 powerOfTen(int exponent) {
    qint64 value = 1;
    for (int i = 0; i < exponent; ++i)
        value *= 10;
    return value;
}

} // namespace

std::optional<Money> Money::parse(QStringView text) {
    QStringView rest = text.trimmed();
    bool negative = false;
    if (!rest.isEmpty() && (rest.front() == u'-' || rest.front() == u'+')) {
        negative = rest.front() == u'-';
        rest = rest.mid(1);
    }
    if (rest.isEmpty())
        return std::nullopt;
    qint64 whole = 0;
    qint64 fraction = 0;
    int fractionDigits = 0;
    bool inFraction = false;
    bool anyDigit = false;
    for (const QChar c : rest) {
        if (c == u'.' && !inFraction) {
            inFraction = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        anyDigit = true;
        const int digit = c.unicode() - u'0';
        if (inFraction) {
            if (++fractionDigits > 4)
                return std::nullopt;
            fraction = fraction * 10 + digit;
        } else {
            // This refuses a digit before the multiplication could overflow; the largest whole
            // part accepted still leaves room for the four decimal places when it is multiplied by
            // scale.
            if (whole > (std::numeric_limits<qint64>::max() / scale - 9) / 10)
                return std::nullopt;
            whole = whole * 10 + digit;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    // "12.5" gives whole 12, fraction 5 and one digit, so 120000 + 5 × 1000 = 125000. A lone "."
    // is refused by anyDigit.
    const qint64 units = whole * scale + fraction * powerOfTen(4 - fractionDigits);
    return Money(negative ? -units : units);
}

QString Money::toString() const {
    QString text = toFixed(4);
    if (!text.contains(QLatin1Char('.')))
        return text;
    // 125000 gives "12.5000", then "12.5"; 120000 gives "12." and then "12".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString Money::toFixed(int decimals) const {
    decimals = std::clamp(decimals, 0, 4);
    const qint64 value = rounded(decimals, Rounding::HalfAwayFromZero).units_;
    const bool negative = value < 0;
    // The unsigned negation avoids overflow on the most negative value.
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    QString text = QString::number(magnitude / scale);
    if (decimals > 0) {
        // Units 5 to 3 decimals round to 10; then 10 / 10 = 1, padded to "001", which gives
        // "0.001".
        const quint64 fraction = (magnitude % scale) / quint64(powerOfTen(4 - decimals));
        text +=
            QLatin1Char('.') + QString::number(fraction).rightJustified(decimals, QLatin1Char('0'));
    }
    return negative && magnitude != 0 ? QLatin1Char('-') + text : text;
}

Money Money::rounded(int decimals, Rounding mode) const {
    decimals = std::clamp(decimals, 0, 4);
    const qint64 step = powerOfTen(4 - decimals);
    return Money(static_cast<qint64>(divideRounded(units_, step, mode) * step));
}

Money Money::multiply(Money a, Money b, Rounding mode) {
    // The product is in scale squared, so one division by scale brings it back: 1.5 × 2.25 is
    // 15000 × 22500 = 337500000, which gives 33750, that is 3.375.
    const Wide product = static_cast<Wide>(a.units_) * b.units_;
    return Money(static_cast<qint64>(divideRounded(product, scale, mode)));
}

} // namespace zelbor::data
