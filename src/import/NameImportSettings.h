#pragma once

#include <array>
#include <optional>

namespace zelbor::data {
class Connection;
}

// How the names of summary and detail rows are composed at import: the one row of
// 細目名称入力条件 (キー 1) in the management database, and the settings window's choices.
namespace zelbor::import {

struct NameImportSettings {
    int summaryName = 0;   // 集計名称: 0 name only, 1 name and specification apart, 2 joined
    int summaryBlanks = 2; // 集計空白文字: 1 remove blanks, otherwise keep them
    int nameType = 4;  // 名称タイプ: 1 apart, 2 part name apart, 3 joined, 4 joined when long
    int nameType2 = 2; // 名称タイプ２: with 4, how names of three lines or fewer are taken
    int blanks = 2;    // 空白文字: 1 remove, 0 keep, 2 remove only when the name runs long

    bool operator==(const NameImportSettings&) const = default;
};

// The stored row as read, a NULL column as `absent`; nullopt when the table has no row.
struct StoredNameSettings {
    static constexpr int absent = -1;
    int summaryName = absent;
    int summaryBlanks = absent;
    int nameType = absent;
    int nameType2 = absent;
    int blanks = absent;
};

struct StoredNameSettingsRead {
    bool ok = false; // false when the statement failed (the error is on the connection)
    std::optional<StoredNameSettings> row;
};
StoredNameSettingsRead readStoredNameSettings(data::Connection& management);

// The settings a conversion uses: the stored row, with the defaults above for a NULL column or a
// missing row. nullopt when the statement failed.
std::optional<NameImportSettings> loadNameImportSettings(data::Connection& management);

// The settings window's option groups; each holds the index of the selected option, or `none`.
struct NameSettingsChoices {
    static constexpr int none = -1;
    int optSName = none;   // 0 name only, 1 apart, 2 joined
    int optSNameSp = none; // 0 remove blanks, 1 keep them
    int optMName1 = none;  // 名称タイプ 1 … 4 as 0 … 3
    // The blank groups optMName0Sp … optMName3Sp: 0 remove, 1 keep; group 3 also 2 (remove only
    // when the name runs long).
    std::array<int, 4> blankGroups{none, none, none, none};
    int optMName2 = none; // with 名称タイプ 4, names of three lines or fewer: 0 apart, 1 joined

    // Which of the groups frmMName(0) … frmMName(4) accept input: the one belonging to the chosen
    // 名称タイプ (and frmMName(4) with 名称タイプ 4).
    std::array<bool, 5> enabledGroups() const;

    bool operator==(const NameSettingsChoices&) const = default;
};

// What the window shows for a stored row, or for a table without one.
NameSettingsChoices choicesFor(const std::optional<StoredNameSettings>& stored);

// The values the window stores for its choices.
NameImportSettings settingsFor(const NameSettingsChoices& choices);

// Writes the values into the row キー 1 (a missing row stays missing). False on a database error,
// which stays on the connection.
bool saveNameImportSettings(data::Connection& management, const NameImportSettings& settings);

} // namespace zelbor::import
