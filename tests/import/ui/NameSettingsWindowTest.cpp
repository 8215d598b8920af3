/*
 * Tests the ZelborInput dialog, which edits the settings row with key 1 of 細目名称入力条件. The fixture
 * writes a row with store, opens a window that loads it, and describes the window with shown: the
 * checked option of each of eight radio groups and which of five frames accept input. The table is
 * then read back with stored. The tests check that stored values become selected options, that the
 * name type decides which frames are enabled, that Return saves and Escape discards, and that
 * without the row defaults appear and nothing is written.
 */
#include "ImportFixture.h"
#include "ScriptedPrompter.h"
#include "WindowTest.h"
#include "data/Connections.h"
#include "import/ui/ZelborInput.h"
#include "ui/Messages.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace zelbor;
using namespace zelbor::import;
using test::control;

namespace {

class NameSettingsWindow : public ::testing::Test {
protected:
    // Overwrites the five columns of the row whose key is 1; the values are bound by position, so
    // the argument order must match the SET list.
    static void store(int summaryName, int summaryBlanks, int nameType, int nameType2, int blanks) {
        ASSERT_TRUE(data::managementConnection().execute(
            QStringLiteral("UPDATE 細目名称入力条件 SET 集計名称 = ?, 集計空白文字 = ?, "
                           "名称タイプ = ?, 名称タイプ２ = ?, 空白文字 = ? WHERE キー = 1"),
            {summaryName, summaryBlanks, nameType, nameType2, blanks}));
    }

    // One string per row with the columns space-joined in SELECT order, e.g. "2 1 4 2 2"; no row,
    // or a failed select, gives an empty list.
    static QStringList stored() {
        auto query = data::managementConnection().select(
            QStringLiteral("SELECT 集計名称, 集計空白文字, 名称タイプ, 名称タイプ２, 空白文字 "
                           "FROM 細目名称入力条件 ORDER BY キー"));
        QStringList rows;
        while (query && query->next()) {
            QStringList values;
            for (int i = 0; i < 5; ++i)
                values.append(query->value(i).toString());
            rows.append(values.join(QLatin1Char(' ')));
        }
        return rows;
    }

    // The selected option of each group, in the order of the window's groups ("-" for none),
    // and the frames that accept input.
    static QString shown(const ZelborInput& window) {
        // Each group is probed only for buttons suffixed (0) to (3), so a higher option index
        // would read as "-".
        const char* groups[] = {"optSName",    "optSNameSp",  "optMName1",   "optMName0Sp",
                                "optMName1Sp", "optMName2Sp", "optMName3Sp", "optMName2"};
        QStringList selected;
        for (const char* group : groups) {
            // Stays "-" when no button of the group is checked or the group has no such buttons.
            QString index = QStringLiteral("-");
            for (int i = 0; i < 4; ++i) {
                const auto* button = window.findChild<QRadioButton*>(QString::fromUtf8(group) +
                                                                     QStringLiteral("(%1)").arg(i));
                if (button && button->isChecked())
                    index = QString::number(i);
            }
            selected.append(index);
        }
        // One character per frame frmMName(0) to (4), 'E' when enabled; the lookup is dereferenced
        // unchecked, so every frame must exist.
        QString enabled;
        for (int i = 0; i < 5; ++i)
            enabled +=
                window.findChild<QGroupBox*>(QStringLiteral("frmMName(%1)").arg(i))->isEnabled()
                    ? QLatin1Char('E')
                    : QLatin1Char('.');
        // For example, "20311121 ...EE" has optSName on option 2, optSNameSp on 0, optMName1 on 3
        // and so on, with only frames 3 and 4 enabled.
        return selected.join(QString()) + QLatin1Char(' ') + enabled;
    }

    static void click(const ZelborInput& window, const char* option) {
        control<QRadioButton>(window, option)->click();
    }

    test::ImportServer server_;
    test::ScriptedPrompter script_;
    // Sends the window's prompts to script_ while the fixture lives; it is declared after script_,
    // so it is built after it.
    ui::PrompterOverride use_{script_};
};

} // namespace

TEST_F(NameSettingsWindow, ShowsTheStoredSettingsWithOnlyTheGroupsOfTheChosenNameType) {
    struct Case {
        int row[5];
        QString shown;
    };
    // Name type 4 selects optMName1 option 3 and enables frames 3 and 4, type 2 selects option 1
    // and frame 1, and type 1 selects option 0 and frame 0. Type 7 matches none, leaving the six
    // name groups unset and every frame disabled.
    const Case cases[] = {
        {{2, 1, 4, 2, 2}, QStringLiteral("20311121 ...EE")},
        {{1, 0, 2, 0, 1}, QStringLiteral("11110120 .E...")},
        {{0, 2, 1, 0, 0}, QStringLiteral("01011120 E....")},
        {{0, 0, 7, 0, 0}, QStringLiteral("01------ .....")},
    };
    for (const Case& c : cases) {
        store(c.row[0], c.row[1], c.row[2], c.row[3], c.row[4]);
        ZelborInput window;
        // The name type goes into the failure message to tell the cases apart.
        EXPECT_EQ(shown(window), c.shown) << c.row[2];
    }
    // A click on another name type moves the enabled groups with it.
    store(0, 0, 1, 0, 1);
    ZelborInput window;
    // Option 3 of optMName1 is the one name type 4 shows, so its frame pair becomes enabled.
    click(window, "optMName1(3)");
    EXPECT_EQ(shown(window).right(5), QStringLiteral("...EE"));
}

TEST_F(NameSettingsWindow, EnterSavesTheChoicesAndEscapeKeepsTheStoredOnes) {
    store(0, 0, 4, 1, 2);
    {
        ZelborInput window;
        test::showActive(window);
        click(window, "optSName(2)");
        click(window, "optSNameSp(0)");
        click(window, "optMName1(0)");
        click(window, "optMName0Sp(0)");
        click(window, "optMName2(1)"); // disabled: changes nothing
        QTest::keyClick(&window, Qt::Key_Escape);
        EXPECT_EQ(window.result(), QDialog::Rejected);
    }
    // Escape must leave the row exactly as it was before the window opened.
    EXPECT_EQ(stored(), QStringList{QStringLiteral("0 0 4 1 2")});
    struct Case {
        QList<const char*> clicks;
        QString saved;
    };
    // The cases run one after another on the same row, so each expected row builds on the previous
    // save; e.g. the second case keeps 2 1 from the first. optSNameSp option 0 saves 1 and option
    // 1 saves 0.
    const Case cases[] = {
        {{"optSName(2)", "optSNameSp(0)", "optMName1(0)", "optMName0Sp(0)"},
         QStringLiteral("2 1 1 0 1")},
        {{"optMName1(3)", "optMName3Sp(2)", "optMName2(0)"}, QStringLiteral("2 1 4 1 2")},
        {{"optMName3Sp(1)", "optMName2(1)"}, QStringLiteral("2 1 4 2 0")},
        {{"optMName1(1)", "optMName1Sp(1)", "optSNameSp(1)"}, QStringLiteral("2 0 2 0 0")},
    };
    for (const Case& c : cases) {
        ZelborInput window;
        test::showActive(window);
        for (const char* option : c.clicks)
            click(window, option);
        // Return accepts the dialog and saves; the result is checked before the table is read.
        QTest::keyClick(&window, Qt::Key_Return);
        EXPECT_EQ(window.result(), QDialog::Accepted);
        EXPECT_EQ(stored(), QStringList{c.saved});
    }
}

TEST_F(NameSettingsWindow, WithoutTheSettingsRowItShowsDefaultsAndSavesNothing) {
    // Removes every row, leaving the window nothing to load.
    ASSERT_TRUE(
        data::managementConnection().execute(QStringLiteral("DELETE FROM 細目名称入力条件")));
    ZelborInput window;
    test::showActive(window);
    // The defaults match the name type 4 layout: optMName1 on option 3 with frames 3 and 4
    // enabled.
    EXPECT_EQ(shown(window), QStringLiteral("01311120 ...EE"));
    control<QPushButton>(window, "cmdOK")->click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    // Accepting with no row leaves the table empty; the window adds no row of its own.
    EXPECT_EQ(stored(), QStringList());
}
