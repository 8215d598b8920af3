/*
 * Reads the summary records of 変換ワークTBL (data kind "S") into three lists, for levels 1, 2 and 3,
 * and numbers the entries so that each carries its ancestors' ids. Keys are passed as text
 * "level,p1,…,p8": levelKeyText writes them and parseLevelKey reads them. ParentKeyText derives a
 * parent's key from a child's, which LoadLevelLists uses to find the category and account already
 * read. entriesUnder picks one list's entries by those ids.
 */
#include "work/WorkLevels.h"

#include "data/Connections.h"
#include "text/TextUtil.h"

#include <QSqlError>
#include <QStringList>

namespace zelbor::work {

namespace {

const QString selectLevels = QStringLiteral(
    "SELECT 種目名称, 科目名称, 集計名称, 下階層データ種別, 階層コード１, 第１階層１, 第２階層１, "
    "第３階層１, 第４階層１, 第５階層１, 第６階層１, 第７階層１, 第８階層１ FROM 変換ワークTBL "
    "WHERE データ種別 = ? ORDER BY 第１階層２, 第２階層２, 第３階層２, 第４階層２, 第５階層２, "
    "第６階層２, 第７階層２, 出力順");

// The first entry with that key (and that id1 when one is given); nullptr when none.
const LevelEntry* findByKey(const QList<LevelEntry>& entries, const QString& key,
                            std::optional<qint32> id1 = std::nullopt) {
    // Returns the first match, so with duplicate keys the earlier entry wins.
    for (const LevelEntry& entry : entries) {
        if (entry.key == key && (!id1 || entry.id1 == *id1))
            return &entry;
    }
    return nullptr;
}

} // namespace

QString levelKeyText(const data::HierarchyKey& key) {
    // Example: level 2 with path {3, 5, 0, …} gives "2,3,5,0,0,0,0,0,0".
    QStringList parts{QString::number(key.level)};
    for (const qint16 number : key.path)
        parts.append(QString::number(number));
    return parts.join(u',');
}

std::optional<data::HierarchyKey> parseLevelKey(const QString& text) {
    const QStringList parts = text.split(u',');
    // Anything other than nine parts, or any part that is not a number, gives no key.
    if (parts.size() != 1 + data::HierarchyKey::depth)
        return std::nullopt;
    data::HierarchyKey key;
    bool ok = false;
    key.level = static_cast<quint8>(parts[0].toUShort(&ok));
    if (!ok)
        return std::nullopt;
    for (int i = 0; i < data::HierarchyKey::depth; ++i) {
        key.path[i] = parts[i + 1].toShort(&ok);
        if (!ok)
            return std::nullopt;
    }
    return key;
}

QString ParentKeyText(const QString& key) {
    const QStringList parts = key.split(u',');
    // Example: "3,2,4,1,0,0,0,0,0" gives "2,2,4,0,0,0,0,0,0". The level drops by one, and path
    // numbers past the parent's level become 0.
    const int parent = parts.value(0).toInt() - 1;
    QString text = QString::number(parent);
    for (int i = 1; i <= data::HierarchyKey::depth; ++i)
        text += u',' + (parent >= i ? parts.value(i) : QStringLiteral("0"));
    return text;
}

std::optional<LevelLists> LoadLevelLists() {
    data::Connection& work = data::workConnection();
    auto query = work.select(selectLevels, {QStringLiteral("S")});
    if (!query)
        return std::nullopt;
    LevelLists lists;
    auto& [categories, accounts, totals] = lists;
    while (query->next()) {
        data::HierarchyKey key;
        key.level = text::NullToByte(query->value(4));
        for (int i = 0; i < data::HierarchyKey::depth; ++i)
            key.path[i] = text::NullToInt(query->value(5 + i));
        LevelEntry entry;
        entry.key = levelKeyText(key);
        entry.hasDetails = text::TrimSpaces(query->value(3).toString()) == QLatin1String("M");
        switch (key.level) {
        case 1:
            entry.name = query->value(0).toString();
            // Ids count from 1 in read order within each list.
            entry.id1 = static_cast<qint32>(categories.size()) + 1;
            categories.append(entry);
            break;
        case 2: {
            entry.name = query->value(1).toString();
            // Only entries already read are searched, so a parent is found only when its row came
            // earlier in the statement's order. Otherwise the id is 0.
            const LevelEntry* category = findByKey(categories, ParentKeyText(entry.key));
            entry.id1 = category ? category->id1 : 0;
            entry.id2 = static_cast<qint32>(accounts.size()) + 1;
            accounts.append(entry);
            break;
        }
        case 3: {
            entry.name = query->value(2).toString();
            const QString accountKey = ParentKeyText(entry.key);
            const LevelEntry* category = findByKey(categories, ParentKeyText(accountKey));
            entry.id1 = category ? category->id1 : 0;
            // The account is looked up together with the category id, so an account under another
            // category is not taken.
            const LevelEntry* account = findByKey(accounts, accountKey, entry.id1);
            entry.id2 = account ? account->id2 : 0;
            entry.id3 = static_cast<qint32>(totals.size()) + 1;
            totals.append(entry);
            break;
        }
        default:
            break;
        }
    }
    if (query->lastError().isValid()) {
        work.addError(data::dberror::fromSql(query->lastError()));
        return std::nullopt;
    }
    return lists;
}

QList<LevelEntry> entriesUnder(const LevelLists& lists, int level, std::optional<qint32> id1,
                               std::optional<qint32> id2) {
    // Level 0 gives every category, level 1 the accounts of id1, and level 2 the totals of id1 and
    // id2. A missing id gives an empty list.
    if (level == 0)
        return lists[0];
    QList<LevelEntry> entries;
    if (!id1 || (level == 2 && !id2))
        return entries;
    for (const LevelEntry& entry : lists[level]) {
        if (entry.id1 == *id1 && (level == 1 || entry.id2 == *id2))
            entries.append(entry);
    }
    return entries;
}

} // namespace zelbor::work
