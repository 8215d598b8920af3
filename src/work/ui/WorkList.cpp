/*
 * Builds and fills the read-only list of work databases that the list windows share. workListGrid
 * sets up the columns, layOutList places the grid above a right-aligned OK and Cancel row, and
 * fillWorkList writes listWorkDatabases' results into it. setListRows keeps the grid at
 * minimumListRows or more, whatever the count.
 */
#include "work/ui/WorkList.h"

#include "ui/GridSizing.h"
#include "ui/SpreadGrid.h"
#include "work/WorkDataList.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelbor::work {

// Grid columns are numbered from 1, so column c takes columns[c - 1]. A width of zero or less
// hides the column instead of sizing it. The minimum width is computed after the widths are set,
// so it follows them.
ui::SpreadGrid* workListGrid(const QList<ListColumn>& columns) {
    auto* grid = new ui::SpreadGrid;
    grid->setObjectName(QStringLiteral("vaSpread1"));
    grid->setColumnCount(int(columns.size()));
    for (int c = 1; c <= int(columns.size()); ++c) {
        const ListColumn& column = columns[c - 1];
        grid->setColumnHeader(c, column.header);
        if (column.width > 0)
            grid->setColumnWidth(c, column.width);
        else
            grid->setColumnHidden(c, true);
    }
    grid->setLocked(ui::CellBlock::everything(), true);
    grid->setSelectionStyle(ui::SelectionStyle::SingleRow);
    setListRows(*grid, 0);
    grid->setMinimumWidth(ui::widthForColumns(*grid));
    return grid;
}

// Five names give 12 rows; twenty give 20.
void setListRows(ui::SpreadGrid& grid, int names) {
    grid.setRowCount(qMax(minimumListRows, names));
}

// Auto-default is off so a focused button does not take Enter; only the button that layOutList
// marks as default does.
QPushButton* listButton(const QString& name, const QString& text) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setAutoDefault(false);
    button->setMinimumWidth(100);
    return button;
}

// The leading stretch pushes both buttons to the right edge, and the grid's stretch factor of 1
// gives it any extra height.
void layOutList(QWidget& window, ui::SpreadGrid* grid, QPushButton* ok, QPushButton* cancel) {
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);
}

// The row count is set before writing so rows past the twelfth exist. Redraw is suspended while
// the cells are written.
void fillWorkList(ui::SpreadGrid& grid) {
    const QList<WorkDatabaseFile> files = listWorkDatabases();
    grid.setRedraw(false);
    setListRows(grid, int(files.size()));
    for (int row = 1; row <= int(files.size()); ++row) {
        const WorkDatabaseFile& file = files[row - 1];
        grid.setText(row, 1, file.workName);
        grid.setText(row, 2, file.databaseName);
        grid.setText(row, 3, modifiedText(file.modified));
    }
    grid.setRedraw(true);
    grid.setActiveCell(1, 1);
}

} // namespace zelbor::work
