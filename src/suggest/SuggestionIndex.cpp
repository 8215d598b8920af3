/*
 * Builds a gram index over entries and their texts, and scores a line against it. addEntry and
 * addText store each text's comparable name and spec lines end to end in one char16_t buffer.
 * build counts per field how many texts hold each gram, derives the idf and fills one posting list
 * per gram with entry weights; after that, addText and moveText index a text at once. suggest
 * turns the line into tf-idf vectors and gathers candidates through the postings of its rarest
 * grams. It then scores each candidate's texts exactly, by name cosine, specification score and
 * unit match, and returns the best entries.
 */
#include "suggest/SuggestionIndex.h"

#include <algorithm>
#include <cmath>

namespace zelbor::suggest {
namespace {

// How much each field counts: the name says what the work is, the specification which variant
// of it, the unit confirms both.
constexpr double nameWeight = 0.6;
// The weights need not sum to 1, because score divides by the weights of the fields present.
// Example: name and unit only, with a name cosine of 0.8 and matching units, give
// (0.48+0.25)/(0.6+0.25) ≈ 0.86.
constexpr double specWeight = 0.4;
constexpr double unitWeight = 0.25;

// Candidate gathering: postings read per query, at least this many of the rarest grams, and
// how many texts go on to exact scoring.
constexpr std::size_t postingBudget = 60000;
// Example: with lists of 2,000 postings each, the 8 rarest are always read, and more are read
// while the total stays within 60,000, so 30 lists in all.
constexpr std::size_t rarestGrams = 8;
constexpr std::size_t candidateCount = 40;

// Single characters say too little to find candidates by; they count in the exact score.
bool findsCandidates(Gram gram) {
    // A gram whose top 16 bits are 0 or 1 gets no postings and is left out of candidate gathering.
    return (gram >> 48) > 1;
}

// A line whose comparable form is empty is dropped, so it counts in neither the line counts nor
// the line matching.
QStringList comparableLines(const QStringList& lines) {
    QStringList result;
    for (const QString& line : lines) {
        const QString form = comparableForm(line);
        if (!form.isEmpty())
            result.append(form);
    }
    return result;
}

// The views point into the QStrings' storage, so the list must outlive them.
std::vector<std::u16string_view> views(const QStringList& lines) {
    std::vector<std::u16string_view> result;
    for (const QString& line : lines)
        result.emplace_back(reinterpret_cast<const char16_t*>(line.utf16()),
                            std::size_t(line.size()));
    return result;
}

// The thread_local buffer is reused between calls to avoid allocating. Example: grams x, y, x give
// (x,2), (y,1), sorted by gram.
std::vector<std::pair<Gram, int>> countedGrams(const std::vector<std::u16string_view>& lines) {
    thread_local std::vector<Gram> grams;
    grams.clear();
    for (const std::u16string_view line : lines)
        appendGrams(line, grams);
    std::sort(grams.begin(), grams.end());
    std::vector<std::pair<Gram, int>> counts;
    for (const Gram gram : grams) {
        if (!counts.empty() && counts.back().first == gram)
            ++counts.back().second;
        else
            counts.emplace_back(gram, 1);
    }
    return counts;
}

// Both vectors must be sorted by gram; the walk adds products only for grams present in both.
// Example: {(1,0.5),(3,0.5)}·{(3,0.4),(4,1)} gives 0.2.
template <typename V> double dot(const V& a, const V& b) {
    double sum = 0;
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (i->first < j->first) {
            ++i;
        } else if (j->first < i->first) {
            ++j;
        } else {
            sum += double(i->second) * double(j->second);
            ++i;
            ++j;
        }
    }
    return sum;
}

} // namespace

struct SuggestionIndex::Query {
    std::array<Vector, FieldCount> fields;
    FieldVectors spec;
    int unit = -1; // -1 none, -2 a unit no master knows
};

// Each new comparable unit gets the next number and an empty unit gets -1. suggest does not call
// this; it only looks units up.
int SuggestionIndex::unitNumber(const QString& comparableUnit) {
    if (comparableUnit.isEmpty())
        return -1;
    const auto found = units_.constFind(comparableUnit);
    if (found != units_.constEnd())
        return *found;
    const int number = int(units_.size());
    units_.insert(comparableUnit, number);
    return number;
}

int SuggestionIndex::addEntry(const Entry& entry) {
    // The entry's number is its position in entries_, and its own texts become its first text.
    entries_.push_back(entry);
    const int number = int(entries_.size()) - 1;
    addText(number, {{entry.names.begin(), entry.names.end()},
                     {entry.specs.begin(), entry.specs.end()},
                     entry.unit});
    return number;
}

int SuggestionIndex::addText(int entry, const Texts& texts) {
    const QStringList names = comparableLines(texts.nameLines);
    const QStringList specs = comparableLines(texts.specLines);
    // The line counts are bytes, so at most 255 name lines and 255 spec lines are stored;
    // linesBegin is the text's offset into lines_.
    TextRecord record{entry, unitNumber(comparableForm(texts.unit)), std::uint32_t(lines_.size()),
                      std::uint8_t(std::min<qsizetype>(names.size(), 255)),
                      std::uint8_t(std::min<qsizetype>(specs.size(), 255))};
    for (const QStringList* field : {&names, &specs}) {
        for (qsizetype i = 0; i < std::min<qsizetype>(field->size(), 255); ++i) {
            const QString& line = (*field)[i];
            const auto* chars = reinterpret_cast<const char16_t*>(line.utf16());
            lines_.insert(lines_.end(), chars, chars + line.size());
            // The 0 ends each line for storedLines; name lines come first, then spec lines.
            lines_.push_back(0);
        }
    }
    texts_.push_back(record);
    if (std::size_t(entry) >= entryTexts_.size())
        entryTexts_.resize(std::size_t(entry) + 1);
    const std::uint32_t number = std::uint32_t(texts_.size() - 1);
    entryTexts_[std::size_t(entry)].push_back(number);
    // Once the index is built, a new text is indexed at once, and its grams' document counts are
    // raised.
    if (built_)
        index(number, true);
    return int(number);
}

void SuggestionIndex::moveText(int text, int entry) {
    TextRecord& record = texts_[std::size_t(text)];
    auto& old = entryTexts_[std::size_t(record.entry)];
    // The text leaves the old entry's list and joins the new one's. The call with false adds
    // postings for the new entry without counting documents again.
    old.erase(std::remove(old.begin(), old.end(), std::uint32_t(text)), old.end());
    record.entry = entry;
    entryTexts_[std::size_t(entry)].push_back(std::uint32_t(text));
    // The old entry's postings stay: they only make it a candidate, scored by its own texts.
    if (built_)
        index(std::uint32_t(text), false);
}

void SuggestionIndex::addUnitPair(const QString& quelmarUnit, const QString& ribcUnit) {
    const int quelmar = unitNumber(comparableForm(quelmarUnit));
    const int ribc = unitNumber(comparableForm(ribcUnit));
    // Both units must be non-empty, and the first pair for a QUELMAR unit wins.
    if (quelmar >= 0 && ribc >= 0 && !unitMap_.contains(quelmar))
        unitMap_.insert(quelmar, ribc);
}

// The walk starts at linesBegin and skips the name lines when specs are asked for. The views point
// into lines_, so they end when lines_ grows.
SuggestionIndex::Lines SuggestionIndex::storedLines(const TextRecord& text, Field field) const {
    Lines lines;
    const char16_t* position = lines_.data() + text.linesBegin;
    const int skip = field == Name ? 0 : text.nameLines;
    const int count = field == Name ? text.nameLines : text.specLines;
    for (int i = 0; i < skip + count; ++i) {
        const std::u16string_view line(position);
        if (i >= skip)
            lines.push_back(line);
        position += line.size() + 1;
    }
    return lines;
}

// A gram counted by build uses its stored idf. A later gram uses its running document count, and a
// gram never seen counts as half a document. Example: 1,000 texts and an unseen gram give
// ln(1+1000/0.5) ≈ 7.6.
double SuggestionIndex::idfOf(Field field, Gram gram) const {
    const GramInfo* info = grams_[field].find(gram);
    if (info && info->idf > 0)
        return info->idf;
    const double documents = info ? double(info->documents) : 0.5;
    return std::log(1.0 + std::max(documentCount_, 1.0) / documents);
}

SuggestionIndex::Vector SuggestionIndex::vectorOf(Field field, const Lines& lines) const {
    Vector vector;
    double length = 0;
    for (const auto& [gram, count] : countedGrams(lines)) {
        // Repeats are damped: a count of 1 gives 1 and a count of 3 gives 1+ln 3 ≈ 2.10. The
        // vector is then scaled to unit length, so a dot of two vectors is their cosine.
        const double tf = count == 1 ? 1.0 : 1.0 + std::log(double(count));
        const double weight = tf * idfOf(field, gram);
        vector.emplace_back(gram, float(weight));
        length += weight * weight;
    }
    if (length > 0) {
        const double scale = 1.0 / std::sqrt(length);
        for (auto& entry : vector)
            entry.second = float(entry.second * scale);
    }
    return vector;
}

void SuggestionIndex::index(std::uint32_t text, bool countGrams) {
    for (int field = 0; field < FieldCount; ++field) {
        const Vector vector = vectorOf(Field(field), storedLines(texts_[text], Field(field)));
        const std::uint32_t entry = std::uint32_t(texts_[text].entry);
        for (const auto& [gram, weight] : vector) {
            GramInfo& info = grams_[field][gram];
            // A gram with no document counted yet gets a new empty posting list.
            if (info.documents == 0) {
                info.list = std::uint32_t(postings_.size());
                postings_.emplace_back();
            }
            // Only texts added after build are counted here; build counted its own texts before
            // calling this.
            if (countGrams && text >= builtTexts_)
                ++info.documents;
            if (!findsCandidates(gram))
                continue;
            // One posting per entry, with the weight of its text that weighs the gram most.
            std::vector<Posting>& list = postings_[info.list];
            if (!list.empty() && list.back().entry == entry)
                list.back().weight = std::max(list.back().weight, weight);
            else
                list.push_back({entry, weight});
        }
    }
}

void SuggestionIndex::build() {
    // Build works in two passes. First it counts documents per gram and field. Then it sets the
    // idf and reserves each gram's list, and only then fills the postings, because vectorOf needs
    // the final idf. Example: 1,000 texts and a gram in 10 give ln(1+100) ≈ 4.62.
    documentCount_ = double(texts_.size());
    for (const TextRecord& text : texts_) {
        for (int field = 0; field < FieldCount; ++field)
            for (const auto& gram : countedGrams(storedLines(text, Field(field))))
                ++grams_[field][gram.first].documents;
    }
    for (auto& field : grams_) {
        field.forEach([this](Gram gram, GramInfo& info) {
            info.idf = float(std::log(1.0 + documentCount_ / double(info.documents)));
            info.list = std::uint32_t(postings_.size());
            postings_.emplace_back();
            if (findsCandidates(gram))
                postings_.back().reserve(info.documents);
        });
    }
    built_ = true;
    // builtTexts_ marks which texts build has counted.
    builtTexts_ = texts_.size();
    for (std::uint32_t text = 0; text < texts_.size(); ++text)
        index(text, false);
}

// Units match when their numbers are equal or when the unit map leads from the line's unit to the
// text's. The map goes one way only, and -1 or -2 never match.
bool SuggestionIndex::unitsMatch(int lineUnit, int textUnit) const {
    if (lineUnit < 0 || textUnit < 0)
        return false;
    if (lineUnit == textUnit)
        return true;
    const auto mapped = unitMap_.constFind(lineUnit);
    return mapped != unitMap_.constEnd() && *mapped == textUnit;
}

// The entries that share the most weight with the line through its rarer grams.
std::vector<std::uint32_t> SuggestionIndex::candidates(const Query& query) const {
    Scratch& scratch = scratch_;
    // partial is all zeros between calls; the end of this method resets exactly the entries it
    // reached.
    scratch.prepare(entries_.size());
    struct Use {
        const std::vector<Posting>* list;
        double weight;
        std::uint32_t documents;
    };
    std::vector<Use> uses;
    for (int field = 0; field < FieldCount; ++field) {
        const double fieldWeight = field == Name ? nameWeight : specWeight;
        for (const auto& [gram, weight] : query.fields[field]) {
            const GramInfo* info = grams_[field].find(gram);
            if (info && findsCandidates(gram))
                uses.push_back({&postings_[info->list], fieldWeight * weight, info->documents});
        }
    }
    // Rarest grams come first, so the budget is spent on the grams that tell entries apart best.
    std::sort(uses.begin(), uses.end(),
              [](const Use& a, const Use& b) { return a.documents < b.documents; });
    std::size_t read = 0;
    for (std::size_t i = 0; i < uses.size(); ++i) {
        if (i >= rarestGrams && read + uses[i].list->size() > postingBudget)
            break;
        read += uses[i].list->size();
        const float weight = float(uses[i].weight);
        for (const Posting& posting : *uses[i].list) {
            float& partial = scratch.partial[posting.entry];
            // A zero partial marks an entry not reached yet, so it is recorded once in reached.
            if (partial == 0.f)
                scratch.reached.push_back(posting.entry);
            partial += weight * posting.weight;
        }
    }
    std::vector<std::uint32_t> best = scratch.reached;
    const auto higher = [&scratch](std::uint32_t a, std::uint32_t b) {
        return scratch.partial[a] > scratch.partial[b];
    };
    if (best.size() > candidateCount) {
        // nth_element keeps the 40 highest partial sums, in no particular order.
        std::nth_element(best.begin(), best.begin() + candidateCount, best.end(), higher);
        best.resize(candidateCount);
    }
    for (const std::uint32_t entry : scratch.reached)
        scratch.partial[entry] = 0.f;
    scratch.reached.clear();
    return best;
}

// For each line this makes a normalised vector and its carried value, the sum of the idf of its
// grams. whole keeps each gram once, weighted by its idf and normalised.
SuggestionIndex::FieldVectors SuggestionIndex::fieldVectors(Field field, const Lines& lines) const {
    FieldVectors vectors;
    for (const std::u16string_view line : lines) {
        vectors.lines.push_back(vectorOf(field, {line}));
        double carried = 0;
        for (auto& [gram, weight] : vectors.lines.back()) {
            const double idf = idfOf(field, gram);
            carried += idf;
            vectors.whole.emplace_back(gram, float(idf));
        }
        vectors.carried.push_back(carried);
    }
    std::sort(vectors.whole.begin(), vectors.whole.end());
    // A gram on several lines counts once in the whole: repeated boilerplate should not
    // outweigh what tells the lines apart.
    Vector merged;
    double length = 0;
    for (const auto& [gram, idf] : vectors.whole)
        if (merged.empty() || merged.back().first != gram)
            merged.emplace_back(gram, idf);
    for (const auto& entry : merged)
        length += double(entry.second) * double(entry.second);
    if (length > 0)
        for (auto& entry : merged)
            entry.second = float(entry.second / std::sqrt(length));
    vectors.whole = std::move(merged);
    return vectors;
}

// Half the cosine of the whole specifications, half how well lines find counterparts on the
// other side, weighted by what each line carries.
double SuggestionIndex::specificationScore(const Query& query, const TextRecord& text) const {
    const Lines lines = storedLines(text, Spec);
    // Without spec lines on either side the specification scores 0.
    if (lines.empty() || query.spec.lines.empty())
        return 0;
    const FieldVectors own = fieldVectors(Spec, lines);
    const double whole = dot(query.spec.whole, own.whole);
    std::vector<double> bestForText(own.lines.size(), 0);
    double found = 0;
    double carried = 0;
    // Each query line takes its best match among the text's lines, and each text line its best
    // among the query's, both weighted by carried. Example: query lines carrying 3 and 1 matched
    // at 1.0 and 0, and one text line carrying 3 matched at 1.0, give (3+0+3)/(3+1+3) ≈ 0.86.
    for (std::size_t q = 0; q < query.spec.lines.size(); ++q) {
        double best = 0;
        for (std::size_t t = 0; t < own.lines.size(); ++t) {
            const double similarity = dot(query.spec.lines[q], own.lines[t]);
            best = std::max(best, similarity);
            bestForText[t] = std::max(bestForText[t], similarity);
        }
        found += query.spec.carried[q] * best;
        carried += query.spec.carried[q];
    }
    for (std::size_t t = 0; t < own.lines.size(); ++t) {
        found += own.carried[t] * bestForText[t];
        carried += own.carried[t];
    }
    const double byLine = carried > 0 ? found / carried : 0;
    return 0.5 * whole + 0.5 * byLine;
}

double SuggestionIndex::score(const Query& query, const TextRecord& text) const {
    double total = nameWeight * dot(query.fields[Name], vectorOf(Name, storedLines(text, Name)));
    double weights = nameWeight;
    // The spec and unit parts count only when either side has them, so a field missing on both
    // sides does not lower the score. A unit unknown to every master (-2) counts as present and
    // never matches.
    if (!query.spec.lines.empty() || text.specLines > 0) {
        total += specWeight * specificationScore(query, text);
        weights += specWeight;
    }
    if (query.unit != -1 || text.unit >= 0) {
        total += unitsMatch(query.unit, text.unit) ? unitWeight : 0;
        weights += unitWeight;
    }
    // The result is clamped into 0..1 before it is returned.
    return std::clamp(total / weights, 0.0, 1.0);
}

QList<Suggestion> SuggestionIndex::suggest(const Texts& line, int top) const {
    if (top <= 0 || texts_.empty())
        return {};
    Query query;
    const QStringList names = comparableLines(line.nameLines);
    const QStringList specs = comparableLines(line.specLines);
    query.fields[Name] = vectorOf(Name, views(names));
    query.spec = fieldVectors(Spec, views(specs));
    // Candidate gathering uses the whole-spec vector, in which a gram repeated over several lines
    // counts once.
    query.fields[Spec] = query.spec.whole;
    const QString unit = comparableForm(line.unit);
    // An unknown unit gives -2 instead of being numbered, because suggest is const and must not
    // add units.
    query.unit = unit.isEmpty() ? -1 : units_.value(unit, -2);

    QList<Suggestion> ranked;
    for (const std::uint32_t entry : candidates(query)) {
        double best = 0;
        // An entry scores as its best text, whether that is its own text or one of its
        // conversions.
        for (const std::uint32_t text : entryTexts_[entry])
            best = std::max(best, score(query, texts_[text]));
        ranked.append({int(entry), best});
    }
    const auto better = [this](const Suggestion& a, const Suggestion& b) {
        if (a.score != b.score)
            return a.score > b.score;
        const Entry& x = entries_[std::size_t(a.entry)];
        const Entry& y = entries_[std::size_t(b.entry)];
        if (x.priority != y.priority)
            return x.priority < y.priority;
        return x.code < y.code;
    };
    const qsizetype count = std::min<qsizetype>(top, ranked.size());
    // Ties are ordered by master priority, then by code, so the order is repeatable.
    std::partial_sort(ranked.begin(), ranked.begin() + count, ranked.end(), better);
    ranked.resize(count);
    return ranked;
}

void SuggestionIndex::Scratch::prepare(std::size_t entryCount) {
    // New slots are zero and existing ones are kept, so entries added after build get slots too.
    partial.resize(entryCount, 0.f);
}

} // namespace zelbor::suggest
