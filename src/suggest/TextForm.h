#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string_view>
#include <vector>

// How the suggestions see a text: the search-key form (half-width upper case, no blanks) with
// hiragana read as katakana and separators dropped, so "Ｆｃ＝２４" and "Fc24" meet.
namespace zelbor::suggest {

QString comparableForm(const QString& text);

// One character n-gram (n = 1 to 3) of a comparable text, packed with its length.
using Gram = std::uint64_t;

// The grams of one line of a field: unigrams, bigrams and trigrams, and the bigram and trigram
// that open and close it. No gram spans two lines, so the order of a field's lines does not
// matter.
void appendGrams(std::u16string_view comparableLine, std::vector<Gram>& grams);

} // namespace zelbor::suggest
