// Ranked code suggestions on a generated name master of 100,000 entries and 5,000 detail lines
// that the code assignment missed: each line is an entry's text perturbed as estimators write
// it. Prints top-1 and top-5 accuracy and the time per line, next to a plain character-bigram
// TF-IDF over the joined texts as the reference method.
#include "SuggestData.h"
#include "suggest/SuggestionIndex.h"
#include "text/TextUtil.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <unordered_map>

using namespace zelbor;

namespace {

// Builds a generated name master and gathers the assignment key of every conversion text. It then
// draws generated lines until 5,000 of them match none of those keys. SuggestionIndex is fed unit
// pairs, entries and their texts, then built. Each line's true entry is looked up in its top five
// suggestions and tallied by Accuracy. BigramBaseline is fed each entry's own texts plus its
// conversions under the entry's master position, and scored the same way. Build time is wall
// clock, while per-line query time is this thread's CPU time.
constexpr int entryCount = 100000;
constexpr int lineCount = 5000;

// The joined search keys the code assignment compares.
QString assignmentKey(const suggest::Texts& texts) {
    QString name;
    for (const QString& line : texts.nameLines)
        name += text::GetSrchKey(line);
    QString spec;
    for (const QString& line : texts.specLines)
        spec += text::GetSrchKey(line);
    return name + u'\x1F' + spec + u'\x1F' + text::GetSrchKey(texts.unit);
}

// The reference: bigrams of the whole text joined into one search key, cosine of TF-IDF vectors.
class BigramBaseline {
public:
    void add(int entry, const suggest::Texts& texts) { texts_.push_back({entry, bigrams(texts)}); }
    // Must run after every add. Document counts and texts_.size() feed every weight, so texts
    // added later would be left out of postings.
    void build() {
        for (const auto& text : texts_)
            for (const auto& [gram, count] : text.grams.asKeyValueRange())
                ++documents_[gram];
        for (std::size_t t = 0; t < texts_.size(); ++t) {
            double length = 0;
            for (const auto& [gram, count] : texts_[t].grams.asKeyValueRange())
                length += std::pow(weight(gram, count), 2);
            for (const auto& [gram, count] : texts_[t].grams.asKeyValueRange())
                postings_[gram].push_back({int(t), float(weight(gram, count) / std::sqrt(length))});
        }
    }
    QList<int> top(const suggest::Texts& line, int n) const {
        std::vector<float> scores(texts_.size(), 0.f);
        const auto grams = bigrams(line);
        double length = 0;
        for (const auto& [gram, count] : grams.asKeyValueRange())
            length += std::pow(weight(gram, count), 2);
        // Bigrams that no stored text has are skipped here. They still counted in the query length
        // above, which lowers the scores of queries holding such bigrams.
        for (const auto& [gram, count] : grams.asKeyValueRange()) {
            const auto found = postings_.find(gram);
            if (found == postings_.end())
                continue;
            const float w = float(weight(gram, count) / std::sqrt(length));
            for (const auto& [text, weightOfText] : found->second)
                scores[std::size_t(text)] += w * weightOfText;
        }
        // Only texts with a positive score reach an entry. A query sharing no bigram can therefore
        // return fewer than n entries, or none.
        QHash<int, float> best;
        for (std::size_t t = 0; t < texts_.size(); ++t)
            if (scores[t] > 0 && scores[t] > best.value(texts_[t].entry, 0.f))
                best[texts_[t].entry] = scores[t];
        QList<std::pair<float, int>> ranked;
        for (auto it = best.cbegin(); it != best.cend(); ++it)
            ranked.append({it.value(), it.key()});
        // Sorts only the first count places, with ties in no set order.
        const qsizetype count = std::min<qsizetype>(n, ranked.size());
        std::partial_sort(ranked.begin(), ranked.begin() + count, ranked.end(),
                          [](const auto& a, const auto& b) { return a.first > b.first; });
        QList<int> result;
        for (qsizetype i = 0; i < count; ++i)
            result.append(ranked[i].second);
        return result;
    }

private:
    struct Text {
        int entry;
        QHash<QString, int> grams;
    };
    // Name lines, spec lines and unit are joined without a separator before the search key is
    // taken. A joined key ABCA gives the bigrams AB, BC and CA once each.
    static QHash<QString, int> bigrams(const suggest::Texts& texts) {
        const QString joined = text::GetSrchKey(texts.nameLines.join(QString()) +
                                                texts.specLines.join(QString()) + texts.unit);
        QHash<QString, int> grams;
        for (qsizetype i = 0; i + 1 < joined.size(); ++i)
            ++grams[joined.mid(i, 2)];
        return grams;
    }
    // For 10 texts, a bigram in 2 of them and counted once: (1 + ln 1) · ln(1 + 10 / 2.5) ≈ 1.609.
    // Counted three times: ≈ 2.099 · 1.609 ≈ 3.377. The 0.5 keeps the divisor positive for a query
    // bigram no text has.
    double weight(const QString& gram, int count) const {
        const double documents = documents_.value(gram, 0) + 0.5;
        return (1 + std::log(double(count))) * std::log(1 + double(texts_.size()) / documents);
    }
    std::vector<Text> texts_;
    QHash<QString, int> documents_;
    std::unordered_map<QString, std::vector<std::pair<int, float>>> postings_;
};

// CPU time of this thread, so that other work on a shared machine does not count.
double cpuMilliseconds() {
    // Seconds and nanoseconds to milliseconds, e.g. 2 s and 500,000,000 ns give 2500.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// rank -1 means not found and counts in neither. Rank 0 counts in both, and rank 3 only in top5.
struct Accuracy {
    int top1 = 0;
    int top5 = 0;
    void count(int rank) {
        top1 += rank == 0;
        top5 += rank >= 0 && rank < 5;
    }
};

} // namespace

int main() {
    // The engine starts from a fixed seed, and the same engine feeds the master and every batch of
    // lines.
    std::mt19937 random(20261213);
    const auto master = bench::generateMaster(entryCount, random);
    QSet<QString> codedKeys;
    for (const auto& entry : master)
        for (const auto& conversion : entry.conversions)
            codedKeys.insert(assignmentKey(conversion));
    std::vector<bench::GeneratedLine> lines;
    // Each batch asks for lineCount lines and keeps only those with an unseen key. Batches repeat
    // until 5,000 are kept, and the surplus of the last batch is dropped.
    while (int(lines.size()) < lineCount) {
        for (auto& line : bench::generateLines(master, lineCount, random))
            if (int(lines.size()) < lineCount && !codedKeys.contains(assignmentKey(line.texts)))
                lines.push_back(std::move(line));
    }

    // The wall-clock span covers unit pairs, every entry and text, and build.
    QElapsedTimer timer;
    timer.start();
    suggest::SuggestionIndex index;
    for (const auto& [quelmar, ribc] : bench::generatedUnitPairs())
        index.addUnitPair(quelmar, ribc);
    for (const auto& generated : master) {
        const int entry = index.addEntry(generated.entry);
        for (const auto& conversion : generated.conversions)
            index.addText(entry, conversion);
    }
    index.build();
    const qint64 buildTime = timer.elapsed();

    Accuracy ours;
    double started = cpuMilliseconds();
    for (const auto& line : lines) {
        const auto suggestions = index.suggest(line.texts, 5);
        int rank = -1;
        for (qsizetype i = 0; i < suggestions.size(); ++i)
            if (suggestions[i].entry == line.entry)
                rank = int(i);
        ours.count(rank);
    }
    const double perLine = (cpuMilliseconds() - started) / lineCount;

    std::printf("Code suggestions: %d entries (%d texts), %d lines the assignment missed\n",
                index.entryCount(), index.textCount(), lineCount);
    std::printf("  index built in %lld ms\n", static_cast<long long>(buildTime));
    std::printf("  suggestions: top-1 %.1f %%  top-5 %.1f %%  %.3f ms CPU a line  (target: 90 %%, "
                "97 %%, under 1 ms)\n",
                100.0 * ours.top1 / lineCount, 100.0 * ours.top5 / lineCount, perLine);
    BigramBaseline baseline;
    for (std::size_t e = 0; e < master.size(); ++e) {
        const auto& entry = master[e].entry;
        // Entry ids here are master positions, matched against line.entry below. indexOf gives -1
        // when the entry is not in the top five.
        baseline.add(int(e), {{entry.names.begin(), entry.names.end()},
                              {entry.specs.begin(), entry.specs.end()},
                              entry.unit});
        for (const auto& conversion : master[e].conversions)
            baseline.add(int(e), conversion);
    }
    baseline.build();
    Accuracy reference;
    started = cpuMilliseconds();
    for (const auto& line : lines)
        reference.count(int(baseline.top(line.texts, 5).indexOf(line.entry)));
    const double referencePerLine = (cpuMilliseconds() - started) / lineCount;

    std::printf(
        "  bigram TF-IDF over the joined texts: top-1 %.1f %%  top-5 %.1f %%  %.3f ms CPU a line\n",
        100.0 * reference.top1 / lineCount, 100.0 * reference.top5 / lineCount, referencePerLine);
    return 0;
}
