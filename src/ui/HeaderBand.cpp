/*
 * Builds a header-only SpreadGrid whose columns each stand over a group of the watched grid's
 * columns. It recomputes their widths from what the grid shows now, once at construction and again
 * each time the grid reports a width change or a scroll.
 */
#include "ui/HeaderBand.h"

#include <QHeaderView>
#include <QTableView>
#include <algorithm>

namespace zelbor::ui {

HeaderBand::HeaderBand(SpreadGrid& grid, QList<Title> titles, QWidget* parent)
    : SpreadGrid(parent), grid_(grid), titles_(std::move(titles)) {
    setColumnCount(static_cast<int>(titles_.size()));
    for (int column = 1; column <= columnCount(); ++column)
        setColumnHeader(column, titles_[column - 1].text);
    setFont(grid.font());
    view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view()->horizontalHeader()->setSectionsClickable(false);
    view()->setFocusPolicy(Qt::NoFocus);
    view()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height is fixed to the header alone, since the band has no rows.
    setFixedHeight(view()->horizontalHeader()->sizeHint().height() + 2 * view()->frameWidth());

    follow();
    connect(&grid_, &SpreadGrid::columnWidthChanged, this, &HeaderBand::follow);
    connect(&grid_, &SpreadGrid::scrolled, this, &HeaderBand::follow);
}

int HeaderBand::shownWidth(const SpreadGrid& grid, int column) {
    const QHeaderView* header = grid.view()->horizontalHeader();
    const int section = column - 1;
    if (section < 0 || section >= header->count() || header->isSectionHidden(section))
        return 0;
    const int left = header->sectionViewportPosition(section);
    const int right = left + header->sectionSize(section);
    // Clipping at 0 counts only the part right of the cells' left edge. A section at -30 with size
    // 80 gives 50; one scrolled fully off, at -100, gives 0.
    return std::max(right, 0) - std::max(left, 0);
}

void HeaderBand::follow() {
    // A row header shows over the grid's row header, or none pushes the titles out of line.
    setRowHeadersVisible(!grid_.view()->verticalHeader()->isHidden());
    for (int column = 1; column <= columnCount(); ++column) {
        int width = 0;
        for (const int gridColumn : titles_[column - 1].gridColumns)
            width += shownWidth(grid_, gridColumn);
        // A title whose columns are all hidden or scrolled off is hidden. Scrolling is taken in
        // through the clipped widths, so the band itself stays at column 1.
        setColumnHidden(column, width <= 0);
        if (width > 0)
            view()->setColumnWidth(column - 1, width);
    }
    setLeftColumn(1);
}

} // namespace zelbor::ui
