/*
 * Tests reading and writing the name import settings row in the management database, and the
 * mapping between a stored row and the settings window's choices. loadNameImportSettings and
 * saveNameImportSettings work on one row, and readStoredNameSettings exposes that row as optional
 * raw values. choicesFor and settingsFor convert between stored values and the window's option
 * indexes and enabled groups.
 */
#include "import/NameImportSettings.h"

#include "TestServer.h"
#include "data/Connections.h"

#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::import;

namespace zelbor::import {
// Lets gtest print a failing NameImportSettings as its five fields, in the same order as the brace
// initialisers used below.
void PrintTo(const NameImportSettings& s, std::ostream* out) {
    *out << s.summaryName << "/" << s.summaryBlanks << "/" << s.nameType << "/" << s.nameType2
         << "/" << s.blanks;
}
} // namespace zelbor::import

namespace {

class NameSettingsStore : public ::testing::Test {
protected:
    // Runs after the fixture, and with it server_, has been constructed, so the master connections
    // open against the test server.
    void SetUp() override { ASSERT_TRUE(data::OpenMasterConnections()); }
    data::Connection& management() { return data::managementConnection(); }

    test::TestServer server_;
};

} // namespace

TEST_F(NameSettingsStore, LoadGivesDefaultsForNullColumnsAndAMissingRow) {
    // The brace order follows the columns: in the update below, 1, 3 and 1 come back as written,
    // and the two NULL columns fall back to the defaults 2 and 2.
    const NameImportSettings defaults{0, 2, 4, 2, 2};
    ASSERT_TRUE(management().execute(QStringLiteral(
        "UPDATE 細目名称入力条件 SET 集計名称 = 1, 集計空白文字 = NULL, 名称タイプ = 3, "
        "名称タイプ２ = NULL, 空白文字 = 1")));
    EXPECT_EQ(loadNameImportSettings(management()), (NameImportSettings{1, 2, 3, 2, 1}));

    ASSERT_TRUE(management().execute(QStringLiteral("DELETE FROM 細目名称入力条件")));
    EXPECT_EQ(loadNameImportSettings(management()), defaults);
    EXPECT_FALSE(readStoredNameSettings(management()).row.has_value());
}

TEST_F(NameSettingsStore, SaveWritesTheOneRowAndNeverCreatesIt) {
    const NameImportSettings chosen{2, 1, 1, 0, 0};
    ASSERT_TRUE(saveNameImportSettings(management(), chosen));
    EXPECT_EQ(loadNameImportSettings(management()), chosen);

    // With the row deleted, saving still reports success but leaves the table empty, so a save
    // only takes effect when the row already exists.
    ASSERT_TRUE(management().execute(QStringLiteral("DELETE FROM 細目名称入力条件")));
    ASSERT_TRUE(saveNameImportSettings(management(), chosen));
    EXPECT_FALSE(readStoredNameSettings(management()).row.has_value());
}

TEST(NameSettingsChoices, EveryValidStoredRowComesBackFromItsChoices) {
    // Walks every valid stored combination: nameType2 is 1 or 2 only for nameType 4 and 0
    // otherwise, and blanks reaches 2 only for nameType 4, giving 72 rows in all.
    for (int summaryName = 0; summaryName <= 2; ++summaryName) {
        for (int summaryBlanks = 0; summaryBlanks <= 1; ++summaryBlanks) {
            for (int nameType = 1; nameType <= 4; ++nameType) {
                const QList<int> types2 = nameType == 4 ? QList<int>{1, 2} : QList<int>{0};
                const int maxBlanks = nameType == 4 ? 2 : 1;
                for (const int nameType2 : types2) {
                    for (int blanks = 0; blanks <= maxBlanks; ++blanks) {
                        const StoredNameSettings stored{summaryName, summaryBlanks, nameType,
                                                        nameType2, blanks};
                        const NameImportSettings expected{summaryName, summaryBlanks, nameType,
                                                          nameType2, blanks};
                        EXPECT_EQ(settingsFor(choicesFor(stored)), expected);
                    }
                }
            }
        }
    }
}

TEST(NameSettingsChoices, WindowShowsAndEnablesTheGroupOfTheStoredType) {
    // Option indexes start at zero: nameType 4 selects optMName1 3 and nameType2 2 selects
    // optMName2 1, and only the last two groups are enabled.
    const NameSettingsChoices longNames = choicesFor(StoredNameSettings{0, 0, 4, 2, 2});
    EXPECT_EQ(longNames.optMName1, 3);
    EXPECT_EQ(longNames.blankGroups, (std::array<int, 4>{1, 1, 1, 2}));
    EXPECT_EQ(longNames.optMName2, 1);
    EXPECT_EQ(longNames.enabledGroups(), (std::array<bool, 5>{false, false, false, true, true}));

    const NameSettingsChoices apart = choicesFor(StoredNameSettings{1, 1, 2, 0, 1});
    EXPECT_EQ(apart.optSName, 1);
    // optSNameSp runs opposite to summaryBlanks: a stored 1 shows as 0 here, and in the odd case
    // below optSNameSp 1 is saved as summaryBlanks 0.
    EXPECT_EQ(apart.optSNameSp, 0);
    EXPECT_EQ(apart.blankGroups, (std::array<int, 4>{1, 0, 1, 2}));
    EXPECT_EQ(apart.optMName2, 0);
    EXPECT_EQ(apart.enabledGroups(), (std::array<bool, 5>{false, true, false, false, false}));

    NameSettingsChoices missingRow;
    missingRow.optSName = 0;
    missingRow.optSNameSp = 1;
    missingRow.optMName1 = 3;
    missingRow.blankGroups = {1, 1, 1, 2};
    missingRow.optMName2 = 0;
    EXPECT_EQ(choicesFor(std::nullopt), missingRow);
}

TEST(NameSettingsChoices, OddStoredValuesAndWhatSavingThemStores) {
    // An unknown 名称タイプ selects nothing in the detail frame; saving stores 4, 2, 2.
    const NameSettingsChoices odd =
        choicesFor(StoredNameSettings{7, StoredNameSettings::absent, 9, 1, 1});
    // An out-of-range summaryName of 7 falls back to optSName 0, and an absent summaryBlanks falls
    // back to optSNameSp 1.
    EXPECT_EQ(odd.optSName, 0);
    EXPECT_EQ(odd.optSNameSp, 1);
    EXPECT_EQ(odd.optMName1, NameSettingsChoices::none);
    EXPECT_EQ(odd.enabledGroups(), (std::array<bool, 5>{}));
    EXPECT_EQ(settingsFor(odd), (NameImportSettings{0, 0, 4, 2, 2}));

    // 名称タイプ 1 stores 名称タイプ２ 0 whatever the long-name group shows.
    NameSettingsChoices typeOne = choicesFor(StoredNameSettings{0, 0, 1, 0, 1});
    typeOne.optMName2 = 1;
    EXPECT_EQ(settingsFor(typeOne), (NameImportSettings{0, 0, 1, 0, 1}));
}
