/*
 * Converts between QString and code page 932 bytes through lookup tables filled once from iconv on
 * first use. tables() builds the one Tables instance, and encode, decode, isValid, isLeadByte and
 * isDoubleByte only read it. The single and pair tables give the UTF-16 unit for each byte or
 * lead/trail pair, and fromUnicode gives the reverse. The five bytes in windowsSingleBytes are
 * written over iconv's result in both directions, so they round-trip.
 */
#include "platform/Cp932.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <memory>

namespace zelbor::platform::cp932 {
namespace {

// Marks a byte or pair that iconv could not turn into exactly one UTF-16 unit; decode writes '?'
// for it.
constexpr char16_t unmapped = 0xFFFF;

// Windows keeps the undefined single bytes of the code page reversible through these points.
constexpr std::array<std::pair<unsigned char, char16_t>, 5> windowsSingleBytes{{
    {0x80, 0x0080},
    {0xA0, 0xF8F0},
    {0xFD, 0xF8F1},
    {0xFE, 0xF8F2},
    {0xFF, 0xF8F3},
}};

// Tables built once from iconv, so that every conversion is a lookup with iconv's exact mapping.
struct Tables {
    std::array<char16_t, 256> single{};
    // Indexed [lead][trail]. Only lead rows that are set in `lead`, with trails 0x40 to 0xFC, are
    // filled from iconv; every other entry stays unmapped.
    std::array<std::array<char16_t, 256>, 256> pair{};
    // Two-byte codes are packed lead byte high, so lead 0x82 with trail 0xA0 is stored as 0x82A0.
    // A value above 0xFF is therefore always a pair, which encode and isDoubleByte rely on.
    std::array<quint16, 65536> fromUnicode{}; // 0: not representable (U+0000 handled apart)
    std::array<bool, 256> lead{};

    Tables() {
        single.fill(unmapped);
        for (auto& row : pair)
            row.fill(unmapped);
        iconv_t toUnicode = iconv_open("UTF-16LE", "CP932");
        iconv_t toAnsi = iconv_open("CP932", "UTF-16LE");
        for (int b = 0; b < 256; ++b) {
            const char in[1] = {static_cast<char>(b)};
            single[b] = convertToUnicode(toUnicode, in, 1);
        }
        // Applied after the iconv pass, so these five entries replace whatever iconv gave.
        for (const auto& [byte, point] : windowsSingleBytes)
            single[byte] = point;
        // Lead bytes are 0x81 to 0xFC without 0xA0 to 0xDF; decode and isValid read two bytes only
        // after these.
        for (int b = 0x81; b <= 0xFC; ++b) {
            if (b >= 0xA0 && b <= 0xDF)
                continue;
            lead[b] = true;
            for (int t = 0x40; t <= 0xFC; ++t) {
                const char in[2] = {static_cast<char>(b), static_cast<char>(t)};
                pair[b][t] = convertToUnicode(toUnicode, in, 2);
            }
        }
        // Starts at 1 because 0 in fromUnicode means "not representable". Surrogate units are
        // skipped and stay 0, so a lone surrogate encodes as '?'.
        for (int u = 1; u < 65536; ++u) {
            if (u >= 0xD800 && u <= 0xDFFF)
                continue;
            fromUnicode[u] = convertToAnsi(toAnsi, static_cast<char16_t>(u));
        }
        for (const auto& [byte, point] : windowsSingleBytes)
            fromUnicode[point] = byte;
        iconv_close(toUnicode);
        iconv_close(toAnsi);
    }

    static char16_t convertToUnicode(iconv_t cd, const char* bytes, size_t length) {
        // Resets the shared descriptor's state so that a failed earlier conversion cannot affect
        // this one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char out[8];
        char* inPtr = const_cast<char*>(bytes);
        char* outPtr = out;
        size_t inLeft = length;
        size_t outLeft = sizeof out;
        // Accepts only a conversion that uses all input and writes exactly one UTF-16LE unit. A
        // result of two units or none counts as unmapped. out[0] is the low byte because the
        // output is little-endian.
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) ||
            inLeft != 0 || sizeof out - outLeft != 2)
            return unmapped;
        return static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                     (static_cast<unsigned char>(out[1]) << 8));
    }

    static quint16 convertToAnsi(iconv_t cd, char16_t point) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Low byte first, to match the "UTF-16LE" source encoding.
        char in[2] = {static_cast<char>(point & 0xFF), static_cast<char>(point >> 8)};
        char out[8];
        char* inPtr = in;
        char* outPtr = out;
        size_t inLeft = 2;
        size_t outLeft = sizeof out;
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1))
            return 0;
        const size_t written = sizeof out - outLeft;
        // One byte written is a single-byte code, two is packed lead-high. Any other length gives
        // 0, the same as a failed conversion.
        if (written == 1)
            return static_cast<unsigned char>(out[0]);
        if (written == 2)
            return static_cast<quint16>((static_cast<unsigned char>(out[0]) << 8) |
                                        static_cast<unsigned char>(out[1]));
        return 0;
    }
};

const Tables& tables() {
    // A function-local static, so the tables are built on the first call from any of the functions
    // below. They are built on the heap.
    static const auto instance = std::make_unique<Tables>();
    return *instance;
}

} // namespace

QByteArray encode(QStringView text) {
    const Tables& t = tables();
    QByteArray out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A surrogate pair is one character outside the BMP and becomes one '?', with both units
        // consumed.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.append('?');
            ++i;
            continue;
        }
        // U+0000 cannot use the table, where 0 means "not representable".
        if (c == 0) {
            out.append('\0');
            continue;
        }
        const quint16 code = t.fromUnicode[c];
        if (code == 0)
            out.append('?');
        else if (code > 0xFF)
            out.append(static_cast<char>(code >> 8)).append(static_cast<char>(code & 0xFF));
        else
            out.append(static_cast<char>(code));
    }
    return out;
}

QString decode(QByteArrayView bytes) {
    const Tables& t = tables();
    QString out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (!t.lead[b]) {
            out.append(QChar(t.single[b] == unmapped ? u'?' : t.single[b]));
            continue;
        }
        if (i + 1 >= bytes.size()) {
            out.append(QChar(u'\0'));
            continue;
        }
        const auto trail = static_cast<unsigned char>(bytes[i + 1]);
        const char16_t c = t.pair[b][trail];
        if (c != unmapped) {
            out.append(QChar(c));
            ++i;
            continue;
        }
        // A lead byte without a valid trail byte: Windows shows the middle dot and keeps the next
        // byte for itself when it cannot be a trail byte.
        out.append(QChar(u'\x30FB'));
        // With bytes 0x81 0x20, 0x20 is outside the trail range. The output is the middle dot, and
        // 0x20 is then decoded as its own character. An in-range but unmapped trail is swallowed
        // with the dot.
        if (trail >= 0x40 && trail <= 0xFC && trail != 0x7F)
            ++i;
    }
    return out;
}

bool isValid(QByteArrayView bytes) {
    const Tables& t = tables();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // A lead byte with no following byte, or with an unmapped pair, makes the whole input
        // invalid.
        if (t.lead[b]) {
            if (++i >= bytes.size() || t.pair[b][static_cast<unsigned char>(bytes[i])] == unmapped)
                return false;
            continue;
        }
        const char16_t c = t.single[b];
        // The 0x80 test is needed because that byte maps to U+0080, which lies outside the 0xF8F0
        // to 0xF8F3 range checked before it.
        if (c == unmapped || (c >= 0xF8F0 && c <= 0xF8F3) || (b == 0x80 && c == 0x0080))
            return false;
    }
    return true;
}

bool isLeadByte(unsigned char byte) {
    return tables().lead[byte];
}

bool isDoubleByte(QChar character) {
    // U+0000 and unrepresentable characters read as 0 here, so they count as single-byte.
    return tables().fromUnicode[character.unicode()] > 0xFF;
}

} // namespace zelbor::platform::cp932
