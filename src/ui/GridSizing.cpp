/*
 * Adds the row header's maximum width, both sides of the frame and the vertical scroll bar's size
 * hint to the shown columns' widths, plus 4 pixels of margin. Grid columns count from 1, view
 * columns from 0.
 */
#include "ui/GridSizing.h"

#include "ui/SpreadGrid.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

namespace zelbor::ui {

int widthForColumns(const SpreadGrid& grid) {
    const QTableView* view = grid.view();
    int width = view->verticalHeader()->maximumWidth() + 2 * view->frameWidth() +
                view->verticalScrollBar()->sizeHint().width();
    for (int column = 1; column <= grid.columnCount(); ++column)
        width += grid.isColumnHidden(column) ? 0 : view->columnWidth(column - 1);
    return width + 4;
}

} // namespace zelbor::ui
