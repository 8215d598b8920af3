/*
 * Reads, defaults, translates and writes the single row of name settings. loadNameImportSettings
 * builds on readStoredNameSettings and fills each NULL column from NameImportSettings' defaults.
 * choicesFor and settingsFor translate between stored values and the window's option indexes, and
 * saveNameImportSettings writes the values back. The remove, keep and removeWhenLong constants are
 * option indexes of the blank groups, not stored values.
 */
#include "import/NameImportSettings.h"

#include "data/Connection.h"

namespace zelbor::import {
namespace {

constexpr int remove = 0;
constexpr int keep = 1;
constexpr int removeWhenLong = 2;

// NULL becomes absent. A non-numeric value goes through QVariant::toInt and so becomes 0.
int storedValue(const QVariant& value) {
    return value.isNull() ? StoredNameSettings::absent : value.toInt();
}

int orDefault(int stored, int fallback) {
    return stored == StoredNameSettings::absent ? fallback : stored;
}

} // namespace

StoredNameSettingsRead readStoredNameSettings(data::Connection& management) {
    auto query = management.select(
        QStringLiteral("SELECT 集計名称, 集計空白文字, 名称タイプ, 名称タイプ２, 空白文字 FROM "
                       "細目名称入力条件 WHERE キー = 1"));
    // A failed statement gives ok false; no row gives ok true with no row.
    if (!query)
        return {};
    if (!query->next())
        return {true, std::nullopt};
    return {true, StoredNameSettings{storedValue(query->value(0)), storedValue(query->value(1)),
                                     storedValue(query->value(2)), storedValue(query->value(3)),
                                     storedValue(query->value(4))}};
}

std::optional<NameImportSettings> loadNameImportSettings(data::Connection& management) {
    const StoredNameSettingsRead read = readStoredNameSettings(management);
    if (!read.ok)
        return std::nullopt;
    const NameImportSettings defaults;
    if (!read.row)
        return defaults;
    const StoredNameSettings& row = *read.row;
    return NameImportSettings{orDefault(row.summaryName, defaults.summaryName),
                              orDefault(row.summaryBlanks, defaults.summaryBlanks),
                              orDefault(row.nameType, defaults.nameType),
                              orDefault(row.nameType2, defaults.nameType2),
                              orDefault(row.blanks, defaults.blanks)};
}

std::array<bool, 5> NameSettingsChoices::enabledGroups() const {
    std::array<bool, 5> enabled{};
    // Only the group of an index from 0 to 3 is enabled, and group 4 only with index 3. none
    // enables nothing.
    if (optMName1 >= 0 && optMName1 <= 3)
        enabled[optMName1] = true;
    enabled[4] = optMName1 == 3;
    return enabled;
}

NameSettingsChoices choicesFor(const std::optional<StoredNameSettings>& stored) {
    NameSettingsChoices choices;
    // Without a row the window shows name only, blanks kept, 名称タイプ 4 with group 3 at
    // removeWhenLong, and short names apart.
    if (!stored) {
        choices.optSName = 0;
        choices.optSNameSp = keep;
        choices.optMName1 = 3;
        choices.blankGroups = {keep, keep, keep, removeWhenLong};
        choices.optMName2 = 0;
        return choices;
    }
    choices.optSName =
        (stored->summaryName == 1 || stored->summaryName == 2) ? stored->summaryName : 0;
    choices.optSNameSp = stored->summaryBlanks == 1 ? remove : keep;
    const int type = stored->nameType;
    if (type >= 1 && type <= 3) {
        choices.optMName1 = type - 1;
        choices.blankGroups = {keep, keep, keep, removeWhenLong};
        // Example: type 2 with blanks 1 gives optMName1 1 and groups {keep, remove, keep,
        // removeWhenLong}.
        choices.blankGroups[type - 1] = stored->blanks == 1 ? remove : keep;
        choices.optMName2 = 0;
    } else if (type == 4) {
        choices.optMName1 = 3;
        const int group3 = stored->blanks == 0   ? keep
                           : stored->blanks == 1 ? remove
                                                 : removeWhenLong;
        choices.blankGroups = {keep, keep, keep, group3};
        // A type outside 1 to 4, absent included, leaves optMName1, the blank groups and optMName2
        // at none.
        choices.optMName2 = stored->nameType2 == 2 ? 1 : 0;
    }
    return choices;
}

NameImportSettings settingsFor(const NameSettingsChoices& choices) {
    NameImportSettings settings;
    // Out-of-range or none falls back to 0, name only.
    settings.summaryName = (choices.optSName >= 0 && choices.optSName <= 2) ? choices.optSName : 0;
    settings.summaryBlanks = choices.optSNameSp == remove ? 1 : 0;
    const bool apartOrJoined = choices.optMName1 >= 0 && choices.optMName1 <= 2;
    // Indexes 0 to 2 become types 1 to 3; anything else, none included, becomes type 4.
    settings.nameType = apartOrJoined ? choices.optMName1 + 1 : 4;
    if (apartOrJoined) {
        settings.nameType2 = 0;
        settings.blanks = choices.blankGroups[choices.optMName1] == remove ? 1 : 0;
        return settings;
    }
    settings.nameType2 = choices.optMName2 == 0 ? 1 : 2;
    const int group3 = choices.blankGroups[3];
    // Example: a stored type 4 with blanks 2 shows as removeWhenLong and is saved back as 2, so
    // the value survives a round trip.
    settings.blanks = group3 == remove ? 1 : group3 == keep ? 0 : 2;
    return settings;
}

bool saveNameImportSettings(data::Connection& management, const NameImportSettings& settings) {
    return management.execute(
        QStringLiteral(
            "UPDATE 細目名称入力条件 SET 集計名称 = ?, 集計空白文字 = ?, 名称タイプ = ?, "
            "名称タイプ２ = ?, 空白文字 = ? WHERE キー = 1"),
        {settings.summaryName, settings.summaryBlanks, settings.nameType, settings.nameType2,
         settings.blanks});
}

} // namespace zelbor::import
