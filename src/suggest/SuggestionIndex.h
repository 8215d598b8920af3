#pragma once

#include "suggest/GramTable.h"
#include "suggest/TextForm.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

// Ranks the entries of name masters by how close their texts are to a detail line's.
//
// An entry is one RIBC code of one name master (a 名称TBL row). It is known by several texts:
// its own RIBC names and every QUELMAR text that a conversion row (変換TBL) maps to it. A text
// is compared with the line field by field: the name (part name and name lines) by the cosine of
// weighted character n-grams, the specification both as a whole and line by line (each line
// finds its closest counterpart, so the order of lines does not matter and a missing or an
// extra line costs what it carries), the unit as a whole word, also through the unit map. The
// n-gram weights are learnt from the masters' own texts (rare grams weigh more). An entry scores
// as its closest text.
//
// A query first gathers candidates through an inverted index of the rarer grams, then scores
// the best of them exactly.
namespace zelbor::suggest {

// Texts as the host and the masters write them; compared in their comparable form.
struct Texts {
    QStringList nameLines; // part name and names, or the RIBC detail names
    QStringList specLines;
    QString unit;
};

struct Entry {
    qint16 master = 0;
    int priority = 0; // place of the master in the import's priority list: lower wins a tie
    QString code;
    std::array<QString, 3> names; // RIBC 細目名称1 to 3
    std::array<QString, 3> specs; // RIBC 摘要名称1 to 3
    QString unit;                 // RIBC 単位名称
};

struct Suggestion {
    int entry = -1;
    double score = 0; // 0 to 1
};

class SuggestionIndex {
public:
    // Adds an entry, known by its own RIBC texts; returns its number.
    int addEntry(const Entry& entry);
    // Another text that stands for the entry (a conversion row's QUELMAR texts); returns its
    // number.
    int addText(int entry, const Texts& texts);
    // The text stands for another entry from now on (a conversion row given another code).
    void moveText(int text, int entry);
    // A QUELMAR unit and the RIBC unit it becomes (単位TBL).
    void addUnitPair(const QString& quelmarUnit, const QString& ribcUnit);

    // Learns the weights from every text added so far and indexes them. Texts added later are
    // searchable at once, weighted with what was learnt here.
    void build();

    // The best `top` entries for the line, best first: score, then master priority, then code.
    // Entries sharing nothing with the line are not suggested. One query at a time per index.
    QList<Suggestion> suggest(const Texts& line, int top) const;

    const Entry& entry(int number) const { return entries_[std::size_t(number)]; }
    int entryCount() const { return int(entries_.size()); }
    int textCount() const { return int(texts_.size()); }

private:
    enum Field { Name, Spec, FieldCount };

    // A sparse vector of grams, sorted by gram, weights of length 1.
    using Vector = std::vector<std::pair<Gram, float>>;

    struct Posting {
        std::uint32_t entry;
        float weight;
    };
    struct GramInfo {
        std::uint32_t documents = 0;
        std::uint32_t list = 0; // posting list
        float idf = 0;
    };
    struct TextRecord {
        int entry;
        int unit; // -1 none
        std::uint32_t linesBegin;
        std::uint8_t nameLines;
        std::uint8_t specLines;
    };
    struct Query;
    struct Scratch {
        std::vector<float> partial; // per entry
        std::vector<std::uint32_t> reached;
        void prepare(std::size_t entryCount);
    };

    using Lines = std::vector<std::u16string_view>;

    int unitNumber(const QString& comparableUnit);
    Lines storedLines(const TextRecord& text, Field field) const;
    double idfOf(Field field, Gram gram) const;
    Vector vectorOf(Field field, const Lines& lines) const;
    void index(std::uint32_t text, bool countGrams);
    std::vector<std::uint32_t> candidates(const Query& query) const;
    double score(const Query& query, const TextRecord& text) const;
    double specificationScore(const Query& query, const TextRecord& text) const;
    // A field's lines as vectors of their own, with what each carries, and the whole field.
    struct FieldVectors {
        Vector whole;
        std::vector<Vector> lines;
        std::vector<double> carried;
    };
    FieldVectors fieldVectors(Field field, const Lines& lines) const;
    bool unitsMatch(int lineUnit, int textUnit) const;

    std::vector<Entry> entries_;
    std::vector<TextRecord> texts_;
    std::vector<std::vector<std::uint32_t>> entryTexts_;
    std::vector<char16_t> lines_; // comparable lines of every text, each ended by a 0
    std::array<GramTable<GramInfo>, FieldCount> grams_;
    std::vector<std::vector<Posting>> postings_;
    QHash<QString, int> units_;
    QHash<int, int> unitMap_; // QUELMAR unit → RIBC unit
    double documentCount_ = 0;
    std::size_t builtTexts_ = 0; // texts whose grams were counted by build()
    bool built_ = false;
    mutable Scratch scratch_;
};

} // namespace zelbor::suggest
