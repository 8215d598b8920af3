/*
 * Turns host and master texts into one comparable spelling and breaks each comparable line into
 * packed character n-grams. comparableForm folds hiragana to katakana, runs the search key over
 * the result, then drops blanks and separators. appendGrams pads each line with a boundary mark on
 * both sides, so the grams that open and close a line differ from the inner ones.
 */
#include "suggest/TextForm.h"

#include "text/TextUtil.h"

namespace zelbor::suggest {
namespace {

// Separators that estimators write or leave out at will; '.' stays between digits (1.5).
bool isSeparator(QChar c) {
    switch (c.unicode()) {
    case u'-':
    case u'=':
    case u'/':
    case u'(':
    case u')':
    case u'[':
    case u']':
    case u',':
    case u':':
    case u';':
    case u'~':
    case u'*':
    case u'+':
    case u'\'':
    case u'"':
    case u'#':
    case u'_':
    case u'!':
    case u'?':
    case u'&':
    case u'@':
    case u'%':
    case u'<':
    case u'>':
    case u'{':
    case u'}':
    case u'|':
    case u'\\':
    case u'^':
    case u'`':
    case u'･':
    case u'､':
    case u'｡':
    case u'｢':
    case u'｣':
    case u'‐':
    case u'−':
    case u'—':
    case u'―':
    case u'〜':
    case u'（':
    case u'）':
    case u'【':
    case u'】':
    case u'〔':
    case u'〕':
    case u'《':
    case u'》':
    case u'『':
    case u'』':
    case u'〈':
    case u'〉':
        return true;
    default:
        return false;
    }
}

// Hiragana U+3041..U+3096 sit exactly 0x60 below their katakana, so ぁ becomes ァ; every other
// character passes through unchanged.
QChar katakanaOf(QChar c) {
    const char16_t code = c.unicode();
    if (code >= 0x3041 && code <= 0x3096)
        return QChar(char16_t(code + 0x60));
    return c;
}

// Stands for the positions before and after a line, so the opening bigram of AB is (boundary, A).
constexpr char16_t boundary = 0x0001;

Gram pack(std::initializer_list<char16_t> chars) {
    // The length goes in bits 48 and up, and the characters go in 16-bit slots from the lowest,
    // first character first, so at most three characters fit below the length.
    Gram gram = Gram(chars.size()) << 48;
    int shift = 0;
    for (const char16_t c : chars) {
        gram |= Gram(c) << shift;
        shift += 16;
    }
    return gram;
}

} // namespace

QString comparableForm(const QString& text) {
    QString folded;
    folded.reserve(text.size());
    for (const QChar c : text)
        folded.append(katakanaOf(c));
    const QString key = text::GetSrchKey(folded);
    QString result;
    result.reserve(key.size());
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar c = key[i];
        // A dot survives only with a digit on each side of it in the key, so 1.5 stays 1.5 while
        // A.B becomes AB.
        if (c == u'.') {
            const bool betweenDigits =
                i > 0 && i + 1 < key.size() && key[i - 1].isDigit() && key[i + 1].isDigit();
            if (!betweenDigits)
                continue;
        } else if (isSeparator(c) || c.isSpace()) {
            continue;
        }
        result.append(c);
    }
    return result;
}

void appendGrams(std::u16string_view line, std::vector<Gram>& grams) {
    if (line.empty())
        return;
    const auto at = [&line](std::ptrdiff_t i) -> char16_t {
        return i < 0 || i >= std::ptrdiff_t(line.size()) ? boundary : line[std::size_t(i)];
    };
    const std::ptrdiff_t size = std::ptrdiff_t(line.size());
    // A line of n characters yields n unigrams, n+1 bigrams and n trigrams. With | as the
    // boundary, AB gives A and B, then |A, AB and B|, then |AB and AB|. A single A still gets the
    // trigram |A|.
    for (std::ptrdiff_t i = 0; i < size; ++i)
        grams.push_back(pack({at(i)}));
    for (std::ptrdiff_t i = -1; i < size; ++i)
        grams.push_back(pack({at(i), at(i + 1)}));
    for (std::ptrdiff_t i = -1; i + 1 < size; ++i)
        grams.push_back(pack({at(i), at(i + 1), at(i + 2)}));
}

} // namespace zelbor::suggest
