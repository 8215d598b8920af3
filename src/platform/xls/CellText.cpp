/*
 * Turns cell values into the text a spreadsheet would show for them. A format code is classified
 * by scanning its first section for date, time and month letters, and a built-in format by a fixed
 * table of ids. numberText then prints a serial day number in that shape, and falls back to
 * generalNumberText when the shape is General or the serial makes no printable date. Booleans and
 * error codes map to fixed texts.
 */
#include "platform/xls/CellText.h"

#include <QDate>
#include <cmath>

namespace zelbor::platform::xls {
namespace {

constexpr qint64 secondsPerDay = 86400;
// The 1900 date system counts 1900-02-29, a day that never was, as day 60.
constexpr qint64 missingLeapDay = 60;

// The letter kinds found in a format's first section. shapeOfFormatCode checks time before month,
// so "h:mm", which sets both, becomes Time, while "mm" alone becomes Date.
struct ShapeLetters {
    bool date = false;  // y, d
    bool time = false;  // h, s, or an elapsed time in brackets
    bool month = false; // m: a month, or the minutes next to hours or seconds
};

// True only for a non-empty bracket of h, m and s letters in either case, so "[h]" and "[mm]"
// count as times while "[Red]" and "[]" do not.
bool isElapsedTime(QStringView bracketed) {
    if (bracketed.isEmpty())
        return false;
    for (QChar c : bracketed) {
        const char16_t lower = c.toLower().unicode();
        if (lower != u'h' && lower != u'm' && lower != u's')
            return false;
    }
    return true;
}

ShapeLetters lettersOf(QStringView code) {
    ShapeLetters letters;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const char16_t c = code[i].toLower().unicode();
        // Only the first section counts, so "yyyy;@" is read as "yyyy".
        if (c == u';')
            break;
        if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            // An unclosed quote hides the rest of the code. Otherwise the loop's increment steps
            // past the closing quote.
            i = close < 0 ? code.size() : close;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // The character after these is skipped, so "\d" adds no date letter.
            ++i;
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            const qsizetype end = close < 0 ? code.size() : close;
            letters.time = letters.time || isElapsedTime(code.sliced(i + 1, end - i - 1));
            i = end;
        } else if (c == u'y' || c == u'd') {
            letters.date = true;
        } else if (c == u'h' || c == u's') {
            letters.time = true;
        } else if (c == u'm') {
            letters.month = true;
        }
    }
    return letters;
}

QString twoDigits(qint64 value) {
    return QString::number(value).rightJustified(2, u'0');
}

QString timeOfDay(qint64 seconds) {
    return twoDigits(seconds / 3600) + u':' + twoDigits(seconds / 60 % 60) + u':' +
           twoDigits(seconds % 60);
}

std::optional<QString> dayText(qint64 days, bool dates1904) {
    QDate date;
    if (dates1904) {
        date = QDate(1904, 1, 1).addDays(days);
    } else if (days == 0) {
        return QStringLiteral("1900/01/00");
    } else if (days == missingLeapDay) {
        return QStringLiteral("1900/02/29");
    } else {
        // Serials before the phantom day count from 1899-12-31, so 1 gives 1900-01-01. Later ones
        // count from a day earlier, so 61 gives 1900-03-01, and day 60 needs its own text above.
        date = QDate(1899, 12, days < missingLeapDay ? 31 : 30).addDays(days);
    }
    if (!date.isValid() || date.year() > 9999)
        return std::nullopt;
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}

} // namespace

NumberShape shapeOfFormatCode(QStringView code) {
    const ShapeLetters letters = lettersOf(code);
    if (letters.date)
        return letters.time ? NumberShape::DateTime : NumberShape::Date;
    if (letters.time)
        return NumberShape::Time;
    return letters.month ? NumberShape::Date : NumberShape::General;
}

NumberShape shapeOfBuiltInFormat(int formatId) {
    switch (formatId) {
    case 14: // m/d/yy
    case 15:
    case 16:
    case 17:
    case 27: // the era and year-month-day formats of East Asian settings
    case 28:
    case 29:
    case 30:
    case 31:
    case 34:
    case 35:
    case 36:
        return NumberShape::Date;
    case 18: // h:mm AM/PM
    case 19:
    case 20:
    case 21:
    case 32: // h"時"mm"分"
    case 33:
    case 45: // mm:ss
    case 46:
    case 47:
        return NumberShape::Time;
    case 22: // m/d/yy h:mm
        return NumberShape::DateTime;
    default:
        return formatId >= 50 && formatId <= 58 ? NumberShape::Date : NumberShape::General;
    }
}

QString numberText(double value, NumberShape shape, bool dates1904) {
    // !(value >= 0) also sends NaN to the General text. The 3e6 cap keeps the seconds inside
    // qint64 and the days near the year limit that dayText checks.
    if (shape == NumberShape::General || !(value >= 0) || value > 3e6)
        return generalNumberText(value);
    // Rounding to the whole second comes first, so a value just under midnight rolls into the next
    // day. For example, 1.5 gives 129600 seconds, day 1 and 12:00:00, and as DateTime that is
    // "1900/01/01 12:00:00".
    const qint64 seconds = std::llround(value * secondsPerDay);
    const qint64 days = seconds / secondsPerDay;
    if (shape == NumberShape::Time)
        return timeOfDay(seconds % secondsPerDay);
    const std::optional<QString> day = dayText(days, dates1904);
    if (!day)
        return generalNumberText(value);
    return shape == NumberShape::Date ? *day : *day + u' ' + timeOfDay(seconds % secondsPerDay);
}

QString generalNumberText(double value) {
    if (!std::isfinite(value))
        return QStringLiteral("#NUM!");
    if (value == 0)
        return QStringLiteral("0");
    // Whole numbers below 1e15 print with no point or exponent. Others take 15 significant digits,
    // and toUpper turns "1e+20" into "1E+20".
    if (value == std::trunc(value) && std::abs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15).toUpper();
}

QString booleanText(bool value) {
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

QString errorText(quint8 code) {
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    default:
        return QStringLiteral("#N/A");
    }
}

} // namespace zelbor::platform::xls
