#pragma once

#include "data/Connection.h"
#include "suggest/SuggestionIndex.h"

#include <QHash>
#include <QList>
#include <map>
#include <memory>
#include <optional>

// The suggestion indexes of the name masters, read from the conversion master database: each
// master's 名称TBL entries with the QUELMAR texts of its 変換TBL rows, and the unit map. An
// index is built the first time its master is asked for and kept while the master is the same;
// a master whose rows changed (any user, any program) is read again, and a conversion this
// program registers goes into the index at once.
namespace zelbor::suggest {

struct ChosenMaster {
    qint16 code = 0;
    int priority = 0; // 分類TBL.R4_出力順: lower comes first
};

struct RankedEntry {
    Entry entry;
    double score = 0;
};

// The name masters a work database was imported with (its 分類設定TBL), in the import's
// priority order. nullopt on a database error (left on the connection that failed).
std::optional<QList<ChosenMaster>> readChosenMasters(data::Connection& work,
                                                     data::Connection& master);

class MasterIndexes {
public:
    // Reads or refreshes the indexes of the masters; false on a database error (left on the
    // connection).
    bool prepare(data::Connection& master, const QList<ChosenMaster>& masters);

    // The best `top` entries of the prepared masters for the line, best first: score, then
    // master priority, then code.
    QList<RankedEntry> suggest(const QList<ChosenMaster>& masters, const Texts& line,
                               int top) const;

    // A conversion this program has just written (and committed): the texts now stand for the
    // code, in place of any other code they stood for. False on a database error.
    bool noteConversion(data::Connection& master, qint16 masterCode, const QString& code,
                        const Texts& texts);

private:
    struct Fingerprint {
        qint64 names = -1;
        qint64 nameLength = 0;
        qint64 conversions = 0;
        qint64 conversionLength = 0;
        qint64 units = 0;
        qint64 unitLength = 0;
        bool operator==(const Fingerprint&) const = default;
    };
    struct MasterIndex {
        SuggestionIndex index;
        Fingerprint fingerprint;
        int priority = 0;
        QHash<QString, int> entryByCode;
        QHash<QString, int> textByKey; // a conversion's joined search keys → its text
    };

    static std::optional<Fingerprint> fingerprintOf(data::Connection& master, qint16 code);
    static std::unique_ptr<MasterIndex> read(data::Connection& master, ChosenMaster chosen);

    std::map<qint16, std::unique_ptr<MasterIndex>> indexes_;
};

// The search-key form the code assignment compares, for a conversion's texts.
QString conversionKey(const Texts& texts);

// The indexes of this process, shared by the windows and the commands.
MasterIndexes& masterIndexes();

} // namespace zelbor::suggest
