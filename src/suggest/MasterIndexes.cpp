/*
 * Keeps one SuggestionIndex per name master, read from the conversion master database, and merges
 * their suggestions. readChosenMasters lists the masters chosen in the work database in output
 * order. prepare builds each missing index with read, or keeps a built one while fingerprintOf
 * still gives the same counts and text lengths. suggest asks every prepared index and ranks the
 * union. noteConversion puts a conversion that was just written into a built index and refreshes
 * its fingerprint, so the next prepare does not read the master again.
 */
#include "suggest/MasterIndexes.h"

#include "text/TextUtil.h"

#include <algorithm>

namespace zelbor::suggest {
namespace {

// A null column comes back as an empty string.
QString textOf(const QSqlQuery& query, int column) {
    return query.value(column).toString();
}

} // namespace

// Lines within a field are joined with no separator, and the fields are split by U+001F. Moving
// text between lines of one field therefore gives the same key, while moving it to another field
// does not. Example: name lines A and B with unit C give key(A)+key(B), separator, empty spec,
// separator, key(C).
QString conversionKey(const Texts& texts) {
    QString name;
    for (const QString& line : texts.nameLines)
        name += text::GetSrchKey(line);
    QString spec;
    for (const QString& line : texts.specLines)
        spec += text::GetSrchKey(line);
    return name + u'\x1F' + spec + u'\x1F' + text::GetSrchKey(texts.unit);
}

std::optional<QList<ChosenMaster>> readChosenMasters(data::Connection& work,
                                                     data::Connection& master) {
    auto chosen = work.select(QStringLiteral("SELECT 分類コード FROM 分類設定TBL"));
    if (!chosen)
        return std::nullopt;
    QList<qint16> codes;
    while (chosen->next())
        codes.append(text::NullToInt(chosen->value(0)));
    auto order = master.select(QStringLiteral("SELECT R4_コード, R4_出力順 FROM 分類TBL"));
    if (!order)
        return std::nullopt;
    QHash<qint16, int> priorities;
    while (order->next())
        priorities.insert(text::NullToInt(order->value(0)), order->value(1).toInt());
    // Codes chosen in 分類設定TBL but missing from 分類TBL are dropped. Example: codes 5 (priority 2), 3
    // (priority 1) and 7 (absent) give 3 then 5; stable_sort keeps the 分類設定TBL order among equal
    // priorities.
    QList<ChosenMaster> masters;
    for (const qint16 code : codes)
        if (priorities.contains(code))
            masters.append({code, priorities.value(code)});
    std::stable_sort(
        masters.begin(), masters.end(),
        [](const ChosenMaster& a, const ChosenMaster& b) { return a.priority < b.priority; });
    return masters;
}

// Counts and text lengths of what an index is made of: a change to a master by anybody changes
// them (an edit that keeps every length is caught when the program starts again).
std::optional<MasterIndexes::Fingerprint> MasterIndexes::fingerprintOf(data::Connection& master,
                                                                       qint16 code) {
    auto names = master.select(
        QStringLiteral(
            "SELECT COUNT(*), SUM(LENGTH(R2_RIBCコード) + LENGTH(COALESCE(R2_細目名称1, '')) "
            "+ LENGTH(COALESCE(R2_細目名称2, '')) + LENGTH(COALESCE(R2_細目名称3, '')) "
            "+ LENGTH(COALESCE(R2_摘要名称1, '')) + LENGTH(COALESCE(R2_摘要名称2, '')) "
            "+ LENGTH(COALESCE(R2_摘要名称3, '')) + LENGTH(COALESCE(R2_単位名称, ''))) "
            "FROM 名称TBL WHERE R2_分類コード = ?"),
        {code});
    auto conversions = master.select(
        QStringLiteral(
            "SELECT COUNT(*), SUM(LENGTH(COALESCE(R3_RIBCコード, '')) "
            "+ LENGTH(COALESCE(R3_QUELMAR部位名2, '')) + LENGTH(COALESCE(R3_QUELMAR名称12, '')) "
            "+ LENGTH(COALESCE(R3_QUELMAR名称22, '')) + LENGTH(COALESCE(R3_QUELMAR摘要12, '')) "
            "+ LENGTH(COALESCE(R3_QUELMAR摘要22, '')) + LENGTH(COALESCE(R3_QUELMAR摘要32, '')) "
            "+ LENGTH(COALESCE(R3_QUELMAR単位2, ''))) FROM 変換TBL WHERE R3_分類コード = ?"),
        {code});
    // 単位TBL is not filtered by master because every index reads the whole unit table.
    auto units =
        master.select(QStringLiteral("SELECT COUNT(*), SUM(LENGTH(COALESCE(QUELMAR_単位名, '')) "
                                     "+ LENGTH(COALESCE(RIBC_単位名, ''))) FROM 単位TBL"));
    // All three selects run before any is checked; a failed query or a missing aggregate row gives
    // nullopt.
    if (!names || !conversions || !units || !names->next() || !conversions->next() ||
        !units->next())
        return std::nullopt;
    Fingerprint fingerprint;
    fingerprint.names = names->value(0).toLongLong();
    fingerprint.nameLength = names->value(1).toLongLong();
    fingerprint.conversions = conversions->value(0).toLongLong();
    fingerprint.conversionLength = conversions->value(1).toLongLong();
    fingerprint.units = units->value(0).toLongLong();
    fingerprint.unitLength = units->value(1).toLongLong();
    return fingerprint;
}

std::unique_ptr<MasterIndexes::MasterIndex> MasterIndexes::read(data::Connection& master,
                                                                ChosenMaster chosen) {
    auto built = std::make_unique<MasterIndex>();
    built->priority = chosen.priority;
    // The fingerprint is taken before the rows are read. A change made during reading then shows
    // up as a different fingerprint at the next prepare, which reads the master again.
    const auto fingerprint = fingerprintOf(master, chosen.code);
    auto names = master.select(
        QStringLiteral(
            "SELECT R2_RIBCコード, R2_細目名称1, R2_細目名称2, R2_細目名称3, R2_摘要名称1, "
            "R2_摘要名称2, R2_摘要名称3, R2_単位名称 FROM 名称TBL WHERE R2_分類コード = ?"),
        {chosen.code});
    if (!fingerprint || !names)
        return nullptr;
    built->fingerprint = *fingerprint;
    // Each 名称TBL row becomes an entry whose own names, specs and unit form its first text. A code
    // that repeats maps, through QHash::insert, to its last row.
    while (names->next()) {
        Entry entry;
        entry.master = chosen.code;
        entry.priority = chosen.priority;
        entry.code = textOf(*names, 0);
        for (int i = 0; i < 3; ++i) {
            entry.names[std::size_t(i)] = textOf(*names, 1 + i);
            entry.specs[std::size_t(i)] = textOf(*names, 4 + i);
        }
        entry.unit = textOf(*names, 7);
        built->entryByCode.insert(entry.code, built->index.addEntry(entry));
    }
    auto conversions = master.select(
        QStringLiteral("SELECT R3_RIBCコード, R3_QUELMAR部位名, R3_QUELMAR名称1, R3_QUELMAR名称2, "
                       "R3_QUELMAR摘要1, R3_QUELMAR摘要2, R3_QUELMAR摘要3, R3_QUELMAR単位 "
                       "FROM 変換TBL WHERE R3_分類コード = ?"),
        {chosen.code});
    if (!conversions)
        return nullptr;
    // Each conversion becomes one more text of the entry with its code, so its QUELMAR wording can
    // find that entry.
    while (conversions->next()) {
        const auto entry = built->entryByCode.constFind(textOf(*conversions, 0));
        if (entry == built->entryByCode.constEnd())
            continue; // a conversion whose code is in no 名称TBL row cannot be suggested
        const Texts texts{
            {textOf(*conversions, 1), textOf(*conversions, 2), textOf(*conversions, 3)},
            {textOf(*conversions, 4), textOf(*conversions, 5), textOf(*conversions, 6)},
            textOf(*conversions, 7)};
        // When two conversions give the same key, textByKey keeps the later one, which is the one
        // noteConversion will move.
        built->textByKey.insert(conversionKey(texts), built->index.addText(*entry, texts));
    }
    auto units = master.select(
        QStringLiteral("SELECT QUELMAR_単位名, RIBC_単位名 FROM 単位TBL ORDER BY コード"));
    if (!units)
        return nullptr;
    while (units->next())
        built->index.addUnitPair(textOf(*units, 0), textOf(*units, 1));
    // build runs only after every text and unit is in, because the idf it computes depends on all
    // texts.
    built->index.build();
    return built;
}

bool MasterIndexes::prepare(data::Connection& master, const QList<ChosenMaster>& masters) {
    for (const ChosenMaster& chosen : masters) {
        // operator[] creates a null slot for a new code; if read fails, the slot stays null and
        // suggest skips it.
        auto& slot = indexes_[chosen.code];
        if (slot) {
            const auto fingerprint = fingerprintOf(master, chosen.code);
            if (!fingerprint)
                return false;
            // An unchanged master keeps its index and only takes the priority passed in now. A
            // changed master, or one not read yet, is read in full again.
            if (*fingerprint == slot->fingerprint) {
                slot->priority = chosen.priority;
                continue;
            }
        }
        auto built = read(master, chosen);
        // The loop stops at the first database error; masters handled before it stay refreshed.
        if (!built)
            return false;
        slot = std::move(built);
    }
    return true;
}

QList<RankedEntry> MasterIndexes::suggest(const QList<ChosenMaster>& masters, const Texts& line,
                                          int top) const {
    QList<RankedEntry> ranked;
    for (const ChosenMaster& chosen : masters) {
        const auto found = indexes_.find(chosen.code);
        if (found == indexes_.end() || !found->second)
            continue;
        const SuggestionIndex& index = found->second->index;
        // Each index returns up to top entries. Example: top 5 over three masters collects up to
        // 15 and keeps 5 after the sort.
        for (const Suggestion& suggestion : index.suggest(line, top)) {
            Entry entry = index.entry(suggestion.entry);
            // The priority passed in for this call replaces the one the entry was read with.
            entry.priority = chosen.priority;
            ranked.append({std::move(entry), suggestion.score});
        }
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const RankedEntry& a, const RankedEntry& b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (a.entry.priority != b.entry.priority)
            return a.entry.priority < b.entry.priority;
        return a.entry.code < b.entry.code;
    });
    if (ranked.size() > top)
        ranked.resize(top);
    return ranked;
}

bool MasterIndexes::noteConversion(data::Connection& master, qint16 masterCode, const QString& code,
                                   const Texts& texts) {
    const auto found = indexes_.find(masterCode);
    if (found == indexes_.end() || !found->second)
        return true; // not read yet: it will be read with the conversion
    MasterIndex& index = *found->second;
    const auto entry = index.entryByCode.constFind(code);
    if (entry == index.entryByCode.constEnd())
        return true;
    const QString key = conversionKey(texts);
    const auto text = index.textByKey.constFind(key);
    // A new wording becomes a new text of the entry. A wording already known is moved from
    // whatever entry it pointed at to this one.
    if (text == index.textByKey.constEnd())
        index.textByKey.insert(key, index.index.addText(*entry, texts));
    else
        index.index.moveText(*text, *entry);
    // The fingerprint is retaken after the change, so this program's own committed conversion does
    // not force a full read at the next prepare.
    const auto fingerprint = fingerprintOf(master, masterCode);
    if (!fingerprint)
        return false;
    index.fingerprint = *fingerprint;
    return true;
}

MasterIndexes& masterIndexes() {
    // This is created on first use and kept for the rest of the process.
    static MasterIndexes indexes;
    return indexes;
}

} // namespace zelbor::suggest
