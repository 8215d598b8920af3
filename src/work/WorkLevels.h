#pragma once

#include "data/Breakdown.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>

// The summary levels of a work database (種目, 科目, 集計) that the work data editor offers in
// its three level lists.
namespace zelbor::work {

// A key as text: the level code and the eight path numbers in decimal, joined by commas
// ("2,3,1,0,0,0,0,0,0"); the editing level of the editor's exclusive-use record.
QString levelKeyText(const data::HierarchyKey& key);
// nullopt when the text is not nine numbers.
std::optional<data::HierarchyKey> parseLevelKey(const QString& text);
// The key of the level above, in text form: 3,2,5,1,0,0,0,0,0 gives 2,2,5,0,0,0,0,0,0.
QString ParentKeyText(const QString& key);

struct LevelEntry {
    QString name;
    qint32 id1 = 0;          // position (from 1) of the 種目 entry it belongs to
    qint32 id2 = 0;          // position of its 科目 entry (0 for 種目 entries)
    qint32 id3 = 0;          // position of the 集計 entry (0 for 種目 and 科目 entries)
    QString key;             // levelKeyText of the record
    bool hasDetails = false; // detail lines hang directly below it

    // The entry's own id in its list: id1, id2 or id3 for levels 0, 1, 2.
    qint32 idAt(int level) const { return level == 0 ? id1 : level == 1 ? id2 : id3; }
};

// 0 = 種目, 1 = 科目, 2 = 集計.
using LevelLists = std::array<QList<LevelEntry>, 3>;

// The summary records of the work database open on workConnection, in breakdown order. nullopt
// on a database error (left on workConnection).
std::optional<LevelLists> LoadLevelLists();

// What the list of a level offers under the choices above it (the ids of the chosen 種目 and
// 科目; nullopt where nothing is chosen): every 種目; the 科目 of the chosen 種目; the 集計 of
// the chosen 種目 and 科目.
QList<LevelEntry> entriesUnder(const LevelLists& lists, int level, std::optional<qint32> id1,
                               std::optional<qint32> id2);

} // namespace zelbor::work
