#pragma once

#include <QString>
#include <QStringView>

// How a spreadsheet shows a number by the number format of its cell: dates and times as dates
// and times, every other number in the General format.
namespace zelbor::platform::xls {

enum class NumberShape : quint8 { General, Date, Time, DateTime };

// The shape of a format code ("yyyy/mm/dd", "h:mm", "#,##0"): its first section decides; quoted
// texts, escaped characters and bracketed parts (colours, locales) other than elapsed times
// ("[h]") do not count.
NumberShape shapeOfFormatCode(QStringView code);

// The shape of a built-in format (0 to 163), which a workbook names by number only.
NumberShape shapeOfBuiltInFormat(int formatId);

// Dates "yyyy/mm/dd", date and time "yyyy/mm/dd hh:mm:ss", times "hh:mm:ss", from a serial
// number of days since 1900 (or 1904); a serial outside the years 1900 to 9999 in the General
// format, as are numbers of every other shape.
QString numberText(double value, NumberShape shape, bool dates1904);

// A number as the General format shows it: up to 15 significant digits, no trailing zeros,
// an exponent ("1E+20") only for very large or small magnitudes.
QString generalNumberText(double value);

// The texts a spreadsheet shows for a boolean and for an error code of a cell (BIFF8 codes;
// "#N/A" for a code it does not know).
QString booleanText(bool value);
QString errorText(quint8 code);

} // namespace zelbor::platform::xls
