/*
 * Measures, cuts and splits text by its length in code page 932 bytes, never splitting a
 * double-byte character, and maps text to half-width or full-width upper case for search keys and
 * name comparisons. Each byte-based function encodes the whole text once, works on the bytes, then
 * decodes the part it keeps. GetSrchKey chains TrimSpaces, ToHalfWidthUpper and RemoveSpaces.
 * ToFullWidthUpper inverts the same halfWidthForm table that ToHalfWidthUpper reads. NullToInt and
 * NullToByte share one rounding and clamping template.
 */
#include "text/TextUtil.h"

#include "platform/Cp932.h"
#include "text/HalfWidth.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace zelbor::text {

namespace cp932 = platform::cp932;

namespace {

// True when a double-byte character starts at byte `index` (0-based) of `bytes`.
bool doubleByteStartsAt(const QByteArray& bytes, qsizetype index) {
    // The walk starts at byte 0 because a trail byte can have a lead byte's value; only a scan
    // from the start tells which bytes begin characters. A lone lead byte at the very end counts
    // as one byte.
    qsizetype position = 0;
    while (position < index) {
        const bool lead = cp932::isLeadByte(static_cast<unsigned char>(bytes[position]));
        position += (lead && position + 1 < bytes.size()) ? 2 : 1;
    }
    // The scan jumps past index when a pair straddles it, so position == index rules out a trail
    // byte, and index + 1 < size requires the trail byte to exist.
    return position == index && index + 1 < bytes.size() &&
           cp932::isLeadByte(static_cast<unsigned char>(bytes[index]));
}

// Mode 0 checks all ten characters; mode 1 starts at index 2, which leaves the half-width space
// and U+3000 allowed.
constexpr std::array<char16_t, 10> forbiddenNameChars{u' ', u'\x3000', u'!', u'"', u'\'',
                                                      u'/', u'\\',     u'*', u'?', u'.'};

template <typename Integer> Integer roundToInteger(const QVariant& value) {
    // Null, invalid and non-numeric values, and NaN, all give 0.
    if (value.isNull() || !value.isValid())
        return 0;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || std::isnan(number))
        return 0;
    const double rounded = std::nearbyint(number); // half to even
    constexpr double low = std::numeric_limits<Integer>::min();
    constexpr double high = std::numeric_limits<Integer>::max();
    // Clamping before the cast keeps out-of-range numbers within the type: 300.0 as a quint8 gives
    // 255, and -5.0 gives 0.
    return static_cast<Integer>(std::clamp(rounded, low, high));
}

} // namespace

QString QuoteSql(const QString& text) {
    QString quoted = text;
    // Each single quote is doubled so the text can sit inside a '...' SQL literal: it's becomes
    // it''s.
    return quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
}

qint32 AnsiLength(const QString& text) {
    return static_cast<qint32>(cp932::encode(text).size());
}

QString MidAnsi(const QString& text, qint16 start, qint16 length) {
    const QByteArray bytes = cp932::encode(text);
    // A start of 0 or less is taken as 1, and from becomes the 0-based byte index.
    const qsizetype from = std::max<qsizetype>(start, 1) - 1;
    if (from >= bytes.size())
        return QString();
    return cp932::decode(length <= 0 ? bytes.mid(from) : bytes.mid(from, length));
}

QString TruncateAnsi(const QString& text, qint16 n) {
    const QByteArray bytes = cp932::encode(text);
    // A text that already fits in n bytes comes back unchanged.
    if (n >= bytes.size())
        return text;
    if (n <= 0)
        return QString();
    // If byte n-1 starts a double-byte character, the cut moves back one byte so the character is
    // dropped whole. With bytes A, lead, trail, B: n = 2 keeps only "A", and n = 3 keeps "A" plus
    // the character.
    const qsizetype keep = doubleByteStartsAt(bytes, n - 1) ? n - 1 : n;
    return cp932::decode(bytes.left(keep));
}

bool SplitAnsiAt(const QString& text, qint16 n, QString& head, QString& tail) {
    const QByteArray bytes = cp932::encode(text);
    // When the text fits in n bytes, head and tail are left as the caller had them.
    if (n >= bytes.size())
        return false;
    // An n of 0 or less puts the whole text in tail. Otherwise the cut works as in TruncateAnsi,
    // so a character straddling it goes to tail.
    const qsizetype cut = n <= 0 ? 0 : (doubleByteStartsAt(bytes, n - 1) ? n - 1 : n);
    head = cp932::decode(bytes.left(cut));
    tail = cp932::decode(bytes.mid(cut));
    return true;
}

bool HasForbiddenNameChar(const QString& text, quint8 mode) {
    qsizetype first = 0;
    if (mode == 1)
        first = 2;
    else if (mode != 0)
        return false;
    for (qsizetype i = first; i < qsizetype(forbiddenNameChars.size()); ++i) {
        if (text.contains(QChar(forbiddenNameChars[i])))
            return true;
    }
    return false;
}

bool HasControlChar(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

QString RemoveSpaces(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c != u' ' && c != u'\x3000')
            result.append(c);
    }
    return result;
}

QString ToHalfWidthUpper(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        // An empty result means the character has no half-width form, so it is only upper-cased.
        const QStringView half = halfWidthForm(c.unicode());
        if (half.isEmpty()) {
            result.append(c.toUpper());
            continue;
        }
        for (const QChar h : half)
            result.append(h.toUpper());
    }
    return result;
}

QString ToFullWidthUpper(const QString& text) {
    // Built once by scanning U+3000 to U+FF5E in ascending order and skipping keys already
    // present, so when two full-width characters share a half-width form, the lower code point
    // wins.
    static const QHash<QString, QChar> fullForms = [] {
        QHash<QString, QChar> forms;
        for (char16_t c = 0x3000; c <= 0xFF5E; ++c) {
            const QStringView half = halfWidthForm(c);
            if (!half.isEmpty() && !forms.contains(half.toString()))
                forms.insert(half.toString(), QChar(c));
        }
        return forms;
    }();
    const QString upper = text.toUpper();
    QString result;
    result.reserve(upper.size());
    // A two-character match is tried first, so a half-width kana followed by its voicing mark
    // becomes one full-width character. Otherwise one character is looked up, and a character with
    // no entry is kept upper-cased.
    for (qsizetype i = 0; i < upper.size(); ++i) {
        const auto voiced =
            i + 1 < upper.size() ? fullForms.constFind(upper.mid(i, 2)) : fullForms.constEnd();
        if (voiced != fullForms.constEnd()) {
            result.append(*voiced);
            ++i;
            continue;
        }
        result.append(fullForms.value(upper.mid(i, 1), upper[i]));
    }
    return result;
}

QString TrimSpaces(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return begin == 0 && end == text.size() ? text : text.sliced(begin, end - begin);
}

QString trimTrailingBlanks(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return end == text.size() ? text : text.left(end);
}

// An empty text counts as blank.
bool isBlank(const QString& text) {
    for (const QChar c : text) {
        if (c != u' ')
            return false;
    }
    return true;
}

QString GetSrchKey(const QString& text) {
    const QString key = ToHalfWidthUpper(TrimSpaces(text));
    // RemoveSpaces runs only when a space is still left inside the trimmed key.
    return key.contains(u' ') ? RemoveSpaces(key) : key;
}

qint16 NullToInt(const QVariant& value) {
    return roundToInteger<qint16>(value);
}

quint8 NullToByte(const QVariant& value) {
    return roundToInteger<quint8>(value);
}

} // namespace zelbor::text
