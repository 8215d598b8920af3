#include "work/ui/WorkList.h"

#include "ui/GridSizing.h"
#include "ui/SpreadGrid.h"

#include <QPushButton>

namespace zelbor::work {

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

void setListRows(ui::SpreadGrid& grid, int names) {
    grid.setRowCount(qMax(minimumListRows, names));
}

QPushButton* listButton(const QString& name, const QString& text) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setAutoDefault(false);
    button->setMinimumWidth(100);
    return button;
}

} // namespace zelbor::work
