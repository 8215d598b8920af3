/*
 * Drives the name-master reference window through a fake editor that stands in for its caller. The
 * fixture seeds the search names, gives the editor name masters 1 and 3, and opens the window with
 * Display, passing the editor for both of its object arguments. Tests work the window's controls
 * by object name: the classification, text and code tabs, the name lists, the variant list
 * vaSpread4 and the OK button. They then check what lands in the lists and in the editor's record
 * of picked entries.
 */
#include "MasterWindowTest.h"
#include "NameSearchFixture.h"
#include "OpenWindows.h"
#include "UserInput.h"
#include "masters/ui/ZelborMstViewMei.h"
#include "ui/SpreadGrid.h"

#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <memory>

using namespace zelbor;
using namespace zelbor::test;
using masters::ZelborMstViewMei;

namespace {

// An editor as the window sees it: its active cell's text, its name masters, and every entry
// handed to it.
class FakeEditor : public QWidget, public masters::MasterPickTarget {
public:
    // The window reads this when Command4 copies the active cell's text into the search box; the
    // OK test sets it with surrounding spaces to show they are trimmed.
    QString activeCellText() const override { return cellText; }
    // Searches only list names of these masters; the fixture's {1, 3} is why the first test notes
    // that master 2's names are not listed.
    QList<qint32> nameMasterCodes() const override { return codes; }
    // Appends on every call, in order, including the empty optional that OK sends when no variant
    // exists, so tests can check both the count and each entry.
    void applyPickedEntry(const std::optional<work::PickedEntry>& entry) override {
        picked.append(entry);
    }

    QString cellText;
    QList<qint32> codes;
    QList<std::optional<work::PickedEntry>> picked;
};

// Also inherits the name-search seed data, which the constructor adds before any window opens.
class ReferenceWindow : public MasterWindows, protected NameSearchNames {
protected:
    ReferenceWindow() {
        addNames();
        // Name master 2 is left out on purpose; the last-caller test uses a second editor with
        // only {2} to show the results change.
        editor->codes = {1, 3};
        editor->show();
    }

    // Display reuses one open window across calls, so closing every window here keeps one test's
    // window out of the next.
    ~ReferenceWindow() override { closeAllWindows(); }

    // Display hands back the open window if there is one; pending events are processed before the
    // window is returned.
    ZelborMstViewMei& open() {
        window = ZelborMstViewMei::Display(ZelborMstViewMei::WorkDataEditor, *editor, *editor);
        QApplication::processEvents();
        return *window;
    }

    // Each accessor finds a child of the current window by its object name, so these names must
    // match the window's own.
    ui::SpreadGrid& grid(const char* name) const { return *control<ui::SpreadGrid>(*window, name); }
    QLineEdit& box(const char* name) const { return *control<QLineEdit>(*window, name); }
    QString note(const char* name) const { return control<QLabel>(*window, name)->text(); }
    void click(const char* name) const { control<QPushButton>(*window, name)->click(); }
    void showTab(int tab) const { control<QTabWidget>(*window, "SSTab1")->setCurrentIndex(tab); }

    // setCurrentIndex alone does not emit QComboBox::activated, which Qt sends only for user
    // choices, so it is emitted here to make the window react as if the user picked the entry.
    void chooseClassification(int index) const {
        auto* combo = control<QComboBox>(*window, "Combo1");
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    // The texts of a column, rows joined with "|".
    static QString column(const ui::SpreadGrid& list, int column) {
        // Grid rows are 1-based, hence row runs from 1 to rowCount. Empty cells give empty
        // segments, so three rows "a", "", "" join to "a||".
        QStringList texts;
        for (int row = 1; row <= list.rowCount(); ++row)
            texts.append(list.text(row, column));
        return texts.join(u'|');
    }

    // Held by unique_ptr so a test can destroy the caller mid-test and watch how the window
    // reacts.
    std::unique_ptr<FakeEditor> editor = std::make_unique<FakeEditor>();
    // A QPointer turns null once the window is deleted, which is how tests confirm the window has
    // gone.
    QPointer<ZelborMstViewMei> window;
};

} // namespace

// Each name takes three grid rows, one per name part, and its third row carries a bottom border.
// Rows 10–12 are the fourth name (普通コンクリート, ポンプ打設), so clicking any of them lists that name's two
// variants of three rows each, numbered 1|2|3 in column 6.
TEST_F(ReferenceWindow, TheThreeSearchesListTheCallersNamesAndClickingANameListsItsVariants) {
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("複合単価名称ﾏｽﾀｰ参照"));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(window->isModal());

    chooseClassification(0); // 躯体; name master 2 is not the caller's
    ui::SpreadGrid& byClassification = grid("vaSpread1");
    EXPECT_EQ(column(byClassification, 1),
              QStringLiteral("アンカー'ボルト|||型枠|化粧合板||型枠|普通合板||普通コンクリート|"
                             "ポンプ打設|"));
    EXPECT_EQ(column(byClassification, 2), QStringLiteral("基本|||追加|||基本|||基本||"));
    EXPECT_EQ(byClassification.borders(3, 1), ui::Borders(ui::Border::Bottom));
    EXPECT_EQ(byClassification.borders(3, 2), ui::Borders(ui::Border::Bottom));
    EXPECT_EQ(byClassification.borders(2, 1), ui::Borders());

    // Any row of a name lists the same variants.
    ui::SpreadGrid& variants = grid("vaSpread4");
    EXPECT_EQ(column(variants, 1), QStringLiteral("Ｍ１６||")); // the first name's, at once
    for (const int row : {10, 11, 12}) {
        byClassification.setActiveCell(row, 1); // scrolled into view
        clickCell(byClassification, row, 1);
        EXPECT_EQ(column(variants, 1), QStringLiteral("Ｆｃ＝２１|ｽﾗﾝﾌﾟ18||Ｆｃ＝２４||"));
        EXPECT_EQ(column(variants, 5), QStringLiteral("m3|||m3||"));
        EXPECT_EQ(column(variants, 6), QStringLiteral("1|2|3|1|2|3"));
    }
    byClassification.setActiveCell(10, 1);
    byClassification.setFocus();
    QTest::keyClick(byClassification.view(), Qt::Key_Up); // onto the name above
    EXPECT_EQ(column(variants, 1), QStringLiteral("基礎部||"));

    // Another tab empties the lists of the others.
    showTab(ZelborMstViewMei::TextTab);
    // Switching tabs clears the classification list and the variant list. The text search then
    // shows the first found name's variants, here 型枠/普通合板 with 基礎部.
    EXPECT_EQ(byClassification.rowCount(), 0);
    EXPECT_EQ(variants.rowCount(), 0);
    box("imText1").setText(QStringLiteral("合板"));
    click("Command2");
    EXPECT_EQ(column(grid("vaSpread2"), 1), QStringLiteral("型枠|普通合板||型枠|化粧合板|"));
    EXPECT_EQ(column(variants, 1), QStringLiteral("基礎部||"));

    // The code boxes keep what a code pattern can use, typed or pasted.
    showTab(ZelborMstViewMei::CodeTab);
    EXPECT_EQ(grid("vaSpread2").rowCount(), 0);
    // Each box filters its input: "xb" keeps only the uppercased B, "a2" keeps only 2, and the
    // pasted "1-?3x" keeps 1, ? and 3.
    typeText(&box("imText3"), QStringLiteral("xb"));
    typeText(&box("imText4"), QStringLiteral("a2"));
    QApplication::clipboard()->setText(QStringLiteral("1-?3x"));
    box("imText2").paste();
    EXPECT_EQ(box("imText3").text(), QStringLiteral("B"));
    EXPECT_EQ(box("imText4").text(), QStringLiteral("2"));
    EXPECT_EQ(box("imText2").text(), QStringLiteral("1?3"));
    click("Command3");
    EXPECT_EQ(column(grid("vaSpread3"), 1), QStringLiteral("型枠|化粧合板||型枠|普通合板|"));
}

TEST_F(ReferenceWindow, ASearchThatFindsNothingSaysSoAndAnEmptyTextSearchesNothing) {
    open();
    showTab(ZelborMstViewMei::TextTab);
    box("imText1").setText(QStringLiteral("存在しない"));
    click("Command2");
    // A search with no match leaves the grid empty and shows the note under that tab.
    EXPECT_EQ(grid("vaSpread2").rowCount(), 0);
    EXPECT_EQ(note("lblNothingFound2"), QStringLiteral("該当する名称はありません。"));

    box("imText1").setText(QStringLiteral("タイル"));
    click("Command2");
    EXPECT_EQ(grid("vaSpread2").rowCount(), 3);
    EXPECT_TRUE(note("lblNothingFound2").isEmpty());

    // An empty search text clears the list and shows no note, so it runs no search.
    box("imText1").clear();
    click("Command2");
    EXPECT_EQ(grid("vaSpread2").rowCount(), 0);
    EXPECT_TRUE(note("lblNothingFound2").isEmpty());

    showTab(ZelborMstViewMei::CodeTab);
    box("imText2").setText(QStringLiteral("7"));
    click("Command3");
    EXPECT_EQ(note("lblNothingFound3"), QStringLiteral("該当する名称はありません。"));
}

TEST_F(ReferenceWindow, TheVariantListEndsAtAWholeVariantAndSaysThatMoreExist) {
    // The null QVariant fills name and specification parts that stay empty.
    const QVariant null;
    // Name lists have no such limit.
    for (int serial = 1; serial <= 170; ++serial)
        addName(1, QStringLiteral("8%1").arg(serial, 9, 10, QLatin1Char('0')), 1,
                {QStringLiteral("名前%1").arg(serial), null, null}, {null, null, null},
                QStringLiteral("m"));
    // One name with one more variant than the list may show; each variant has three specification
    // lines.
    for (int serial = 1; serial <= masters::maxListedVariants + 1; ++serial)
        addName(1, QStringLiteral("9%1").arg(serial, 9, 10, QLatin1Char('0')), 1,
                {QStringLiteral("多数"), null, null},
                {QStringLiteral("摘要%1").arg(serial), QStringLiteral("二行目"),
                 QStringLiteral("三行目")},
                QStringLiteral("m"));
    open();
    showTab(ZelborMstViewMei::TextTab);
    box("imText1").setText(QStringLiteral("名前"));
    click("Command2");
    EXPECT_EQ(grid("vaSpread2").rowCount(), 170 * 3);
    // Row 170*3-2 = 508 starts the last three-row group. That group holds 名前99, not 名前170, because
    // the names sort as text.
    EXPECT_EQ(grid("vaSpread2").text(170 * 3 - 2, 1), QStringLiteral("名前99"));

    box("imText1").setText(QStringLiteral("多数"));
    click("Command2");

    ui::SpreadGrid& variants = grid("vaSpread4");
    // The list stops after whole variants of three rows each, so its last row is the third line of
    // the last variant shown.
    const int last = masters::maxListedVariants * 3;
    ASSERT_EQ(variants.rowCount(), last);
    EXPECT_EQ(variants.text(last, 1), QStringLiteral("三行目"));
    // The note and the picked entry below both say 166, which ties this test to maxListedVariants
    // being 166.
    EXPECT_EQ(note("lblMoreVariants"),
              QStringLiteral("摘要が多いため、先頭の166件だけを表示しています。"));

    variants.setActiveCell(last, 1);
    click("Command1(0)");
    ASSERT_EQ(editor->picked.size(), 1);
    ASSERT_TRUE(editor->picked[0].has_value());
    EXPECT_EQ(editor->picked[0]->specifications,
              (std::array<QString, 3>{QStringLiteral("摘要166"), QStringLiteral("二行目"),
                                      QStringLiteral("三行目")}));
}

// OK and a double-click each hand over the variant whose rows contain the chosen cell. Row 5 is
// the second variant's middle row, so the first pick carries code 1210000002, and a double-click
// on row 1 carries 1210000001.
TEST_F(ReferenceWindow, OkHandsEachPickedVariantToTheCallerAndTheWindowStaysOpen) {
    open();
    showTab(ZelborMstViewMei::TextTab);
    editor->cellText = QStringLiteral("  コンクリート ");
    click("Command4");
    EXPECT_EQ(box("imText1").text(), QStringLiteral("コンクリート"));
    // Command4 only fills the box; the search runs when Command2 is clicked.
    EXPECT_EQ(grid("vaSpread2").rowCount(), 0); // taken, not searched
    click("Command2");

    ui::SpreadGrid& variants = grid("vaSpread4");
    variants.setActiveCell(5, 1); // the second variant's middle row
    click("Command1(0)");
    doubleClickCell(variants, 1, 1);
    ASSERT_EQ(editor->picked.size(), 2);
    EXPECT_TRUE(window->isVisible());

    const work::PickedEntry& second = editor->picked[0].value();
    EXPECT_EQ(second.code, QStringLiteral("1210000002"));
    EXPECT_EQ(second.names, (std::array<QString, 3>{QStringLiteral("普通コンクリート"),
                                                    QStringLiteral("ポンプ打設"), QString()}));
    EXPECT_EQ(second.specifications[0], QStringLiteral("Ｆｃ＝２４"));
    EXPECT_EQ(second.unit, QStringLiteral("m3"));
    EXPECT_EQ(second.nameMaster, QStringLiteral("1"));
    EXPECT_EQ(editor->picked[1]->code, QStringLiteral("1210000001"));

    // Without a variant the caller hears that nothing is picked.
    showTab(ZelborMstViewMei::CodeTab);
    // The code tab's lists are empty here, so OK has no variant and sends an empty optional.
    click("Command1(0)");
    ASSERT_EQ(editor->picked.size(), 3);
    EXPECT_FALSE(editor->picked[2].has_value());
}

// A second Display returns the same window, switches it to the new mode, clears its lists and
// searches only the new caller's masters. Picks go to that caller alone.
TEST_F(ReferenceWindow, OneWindowServesTheLatestCallerAndGoesWithIt) {
    ZelborMstViewMei& first = open();
    showTab(ZelborMstViewMei::TextTab);
    box("imText1").setText(QStringLiteral("コンクリート"));
    click("Command2");
    EXPECT_EQ(grid("vaSpread2").rowCount(), 3);

    // Another Display refreshes the open window for its caller and that caller's name masters.
    auto other = std::make_unique<FakeEditor>();
    other->codes = {2};
    EXPECT_EQ(ZelborMstViewMei::Display(ZelborMstViewMei::ConversionMasterEditor, *other, *other),
              &first);
    EXPECT_EQ(first.mode(), ZelborMstViewMei::ConversionMasterEditor);
    EXPECT_EQ(grid("vaSpread2").rowCount(), 0);
    click("Command2");
    EXPECT_EQ(column(grid("vaSpread2"), 1), QStringLiteral("普通コンクリート|特殊|"));
    grid("vaSpread4").setActiveCell(1, 1);
    click("Command1(0)");
    EXPECT_EQ(other->picked.size(), 1);
    EXPECT_TRUE(editor->picked.isEmpty());

    // The first caller going away changes nothing; the one served going away closes it.
    editor.reset();
    EXPECT_EQ(ZelborMstViewMei::openWindow(), &first);
    other.reset();
    deleteClosedWindows();
    EXPECT_EQ(ZelborMstViewMei::openWindow(), nullptr);
    EXPECT_FALSE(window);
}

// The frame opens 10 pixels inside the available area's top and right edges. Down to a 60-pixel
// window height, the tab control and the variant grid keep a positive height.
TEST_F(ReferenceWindow, ItOpensAtTheScreensRightEdgeAndNoSizeTurnsNegativeWhenMadeSmall) {
    open();
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_EQ(window->frameGeometry().top(), screen.top() + 10);
    EXPECT_EQ(window->frameGeometry().right(), screen.right() - 10);

    for (const int height : {133, 60, 400}) {
        window->resize(window->width(), height);
        QApplication::processEvents();
        for (QWidget* part : {static_cast<QWidget*>(control<QTabWidget>(*window, "SSTab1")),
                              static_cast<QWidget*>(&grid("vaSpread4"))})
            EXPECT_GT(part->height(), 0) << height;
    }
    window->close();
    deleteClosedWindows();
    EXPECT_FALSE(window);
}
