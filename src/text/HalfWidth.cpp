/*
 * Looks up the half-width spelling of a single UTF-16 character in three fixed tables: full-width
 * ASCII, full-width katakana (where voiced kana become two characters), and a short punctuation
 * list. The returned views point into static storage, so they stay valid for the life of the
 * program.
 */
#include "text/HalfWidth.h"

#include <array>

namespace zelbor::text {
namespace {

// Full-width katakana U+30A1..U+30FA: their half-width forms; empty where there is none.
constexpr std::array<const char16_t*, 0x30FA - 0x30A1 + 1> katakana{
    u"ｧ", u"ｱ",  u"ｨ",  u"ｲ",  u"ｩ",  u"ｳ",  u"ｪ",  u"ｴ",  u"ｫ",  u"ｵ",         // ァ..オ
    u"ｶ", u"ｶﾞ", u"ｷ",  u"ｷﾞ", u"ｸ",  u"ｸﾞ", u"ｹ",  u"ｹﾞ", u"ｺ",  u"ｺﾞ",        // カ..ゴ
    u"ｻ", u"ｻﾞ", u"ｼ",  u"ｼﾞ", u"ｽ",  u"ｽﾞ", u"ｾ",  u"ｾﾞ", u"ｿ",  u"ｿﾞ",        // サ..ゾ
    u"ﾀ", u"ﾀﾞ", u"ﾁ",  u"ﾁﾞ", u"ｯ",  u"ﾂ",  u"ﾂﾞ", u"ﾃ",  u"ﾃﾞ", u"ﾄ",  u"ﾄﾞ", // タ..ド
    u"ﾅ", u"ﾆ",  u"ﾇ",  u"ﾈ",  u"ﾉ",                                            // ナ..ノ
    u"ﾊ", u"ﾊﾞ", u"ﾊﾟ", u"ﾋ",  u"ﾋﾞ", u"ﾋﾟ", u"ﾌ",  u"ﾌﾞ", u"ﾌﾟ",               // ハ..プ
    u"ﾍ", u"ﾍﾞ", u"ﾍﾟ", u"ﾎ",  u"ﾎﾞ", u"ﾎﾟ",                                    // ヘ..ポ
    u"ﾏ", u"ﾐ",  u"ﾑ",  u"ﾒ",  u"ﾓ",                                            // マ..モ
    u"ｬ", u"ﾔ",  u"ｭ",  u"ﾕ",  u"ｮ",  u"ﾖ",                                     // ャ..ヨ
    u"ﾗ", u"ﾘ",  u"ﾙ",  u"ﾚ",  u"ﾛ",                                            // ラ..ロ
    u"",  u"ﾜ",  u"",   u"",   u"ｦ",  u"ﾝ",  u"ｳﾞ", u"",   u"",   u"ﾜﾞ", u"",
    u"",  u"ｦﾞ", // ヮ..ヺ
};

struct Single {
    char16_t from;
    const char16_t* to;
};

constexpr std::array<Single, 9> punctuation{{
    {u'\x3000', u" "},
    {u'\x3001', u"､"},
    {u'\x3002', u"｡"},
    {u'\x300C', u"｢"},
    {u'\x300D', u"｣"},
    {u'\x309B', u"ﾞ"},
    {u'\x309C', u"ﾟ"},
    {u'\x30FB', u"･"},
    {u'\x30FC', u"ｰ"},
}};

// U+FF01..U+FF5E are the full-width forms of U+0021..U+007E.
constexpr std::array<char16_t, 2 * (0xFF5E - 0xFF01 + 1)> makeAscii() {
    // Each slot holds the character followed by a zero, so every entry is also a terminated
    // one-character string.
    std::array<char16_t, 2 * (0xFF5E - 0xFF01 + 1)> table{};
    for (char16_t c = 0; c <= 0xFF5E - 0xFF01; ++c) {
        // Slot c holds U+0021 + c, so ！ at U+FF01 gives ! and Ａ at U+FF21 gives A.
        table[2 * c] = static_cast<char16_t>(0x21 + c);
        table[2 * c + 1] = 0;
    }
    return table;
}
constexpr auto ascii = makeAscii();

} // namespace

QStringView halfWidthForm(char16_t character) {
    if (character >= 0xFF01 && character <= 0xFF5E)
        return QStringView(&ascii[2 * (character - 0xFF01)], 1);
    // A view over a katakana entry takes its length from the terminating zero, so an empty string
    // literal gives the empty view.
    if (character >= 0x30A1 && character <= 0x30FA)
        return QStringView(katakana[character - 0x30A1]);
    // The ranges above are tested first, then the few punctuation pairs are searched in order.
    // Characters in none of them, plain ASCII included, get the empty view.
    for (const Single& entry : punctuation) {
        if (entry.from == character)
            return QStringView(entry.to);
    }
    return {};
}

} // namespace zelbor::text
