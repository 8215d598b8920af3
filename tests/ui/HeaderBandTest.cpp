/*
 * Tests that a HeaderBand shows one title over a run of SpreadGrid columns, kept the same width as
 * the visible grid columns it covers. The fixture lays the band directly above a 12-column grid,
 * hides column 9, shows the window and calls follow once. The test then drags a column edge and
 * scrolls, comparing band and grid section widths. Columns are 1-based in the SpreadGrid and
 * HeaderBand calls, and 0-based in the Qt header views.
 */
#include "ui/HeaderBand.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace zelbor::ui {
namespace {

// The editors' band: "QUELMAR" over columns 1 to 5, "RIBC" over 6, 7, 8 and 10 (9 is hidden).
class HeaderBandTest : public ::testing::Test {
protected:
    HeaderBandTest() {
        grid.setColumnCount(12);
        grid.setRowCount(3);
        // Widths are listed in column order, so column n takes widths[n - 1].
        const QList<double> widths{3, 9.5, 22, 22, 5, 17, 22, 5, 4, 11.67, 6, 6};
        for (int column = 1; column <= 12; ++column)
            grid.setColumnWidth(column, widths[column - 1]);
        // Column 9 is hidden and left out of the RIBC title, so RIBC's width must equal 6, 7, 8
        // and 10 without a gap.
        grid.setColumnHidden(9, true);
        band = new HeaderBand(
            grid,
            {{QStringLiteral("QUELMAR"), {1, 2, 3, 4, 5}}, {QStringLiteral("RIBC"), {6, 7, 8, 10}}},
            &window);
        auto* layout = new QVBoxLayout(&window);
        layout->setSpacing(0);
        layout->addWidget(band);
        layout->addWidget(&grid);
        window.resize(300, 200);
        window.show();
        // The window must be laid out before follow can line the band up with the grid's viewport.
        QApplication::processEvents();
        band->follow();
    }

    // Qt header sections are 0-based, hence column - 1.
    int gridWidth(QList<int> columns) const {
        int width = 0;
        for (int column : columns)
            width += grid.view()->horizontalHeader()->sectionSize(column - 1);
        return width;
    }
    // A band column that has scrolled fully out of view is hidden and counts as zero width.
    int bandWidth(int column) const {
        return band->isColumnHidden(column)
                   ? 0
                   : band->view()->horizontalHeader()->sectionSize(column - 1);
    }
    int gridLeft() const { return grid.view()->viewport()->mapTo(&window, QPoint(0, 0)).x(); }
    int bandLeft() const { return band->view()->viewport()->mapTo(&window, QPoint(0, 0)).x(); }

    QWidget window;
    SpreadGrid grid{&window};
    HeaderBand* band = nullptr;
};

TEST_F(HeaderBandTest, EachTitleSpansItsColumnsAndFollowsWidthsAndScrolling) {
    EXPECT_EQ(band->columnHeader(1), QStringLiteral("QUELMAR"));
    // The band has only its header and no rows.
    EXPECT_EQ(band->rowCount(), 0);
    EXPECT_EQ(bandLeft(), gridLeft());
    EXPECT_EQ(bandWidth(1), gridWidth({1, 2, 3, 4, 5}));
    EXPECT_EQ(bandWidth(2), gridWidth({6, 7, 8, 10}));

    // The person drags a column's edge.
    grid.view()->horizontalHeader()->resizeSection(2, 40);
    EXPECT_EQ(bandWidth(1), gridWidth({1, 2, 3, 4, 5}));

    grid.setLeftColumn(4);
    QApplication::processEvents();
    // With column 4 at the left, QUELMAR shrinks to the still-visible columns 4 and 5.
    EXPECT_EQ(bandWidth(1), gridWidth({4, 5}));
    EXPECT_EQ(bandWidth(2), gridWidth({6, 7, 8, 10}));

    grid.setLeftColumn(7);
    QApplication::processEvents();
    ASSERT_EQ(grid.leftColumn(), 7);
    // Once every QUELMAR column is scrolled past, its title disappears and RIBC starts at the left
    // edge.
    EXPECT_EQ(bandWidth(1), 0);
    EXPECT_EQ(bandWidth(2), gridWidth({7, 8, 10}));
}

} // namespace
} // namespace zelbor::ui
