/*
 * Adds three row commands to a window's menu and runs them on a SpreadGrid, which counts rows from
 * 1. Each time the menu is about to show, updateEnabled re-checks which items apply. A right click
 * anywhere on the grid pops up the same menu. Every command closes an open cell editor before the
 * rows change and then emits rowsChanged.
 */
#include "ui/RowEditMenu.h"

#include "ui/Messages.h"
#include "ui/SpreadGrid.h"

#include <QMenu>
#include <algorithm>

namespace zelbor::ui {

const QString RowEditMenu::deleteQuestion = QStringLiteral("行削除を行います。よろしいですか？");

RowEditMenu::RowEditMenu(SpreadGrid& grid, QMenu& menu, Needs needs)
    : QObject(&menu), grid_(grid), menu_(menu), needs_(needs),
      insert_(menu.addAction(QStringLiteral("行挿入(空白)(&H)"))),
      delete_(menu.addAction(QStringLiteral("行削除(&D)"))),
      append_(menu.addAction(QStringLiteral("行追加(&A)"))) {
    insert_->setObjectName(QStringLiteral("mnuInsertRows"));
    delete_->setObjectName(QStringLiteral("mnuDeleteRows"));
    append_->setObjectName(QStringLiteral("mnuAppendRows"));
    connect(insert_, &QAction::triggered, this, &RowEditMenu::insertBlankRows);
    connect(delete_, &QAction::triggered, this, &RowEditMenu::deleteSelectedRows);
    connect(append_, &QAction::triggered, this, &RowEditMenu::appendRows);
    connect(&menu_, &QMenu::aboutToShow, this, &RowEditMenu::updateEnabled);
    connect(&grid_, &SpreadGrid::rightClicked, this,
            [this](int, int, const QPoint& position) { popUp(position); });
}

bool RowEditMenu::wholeRowsSelected() const {
    return grid_.rowCount() > 0 && grid_.selection().allColumns();
}

void RowEditMenu::updateEnabled() {
    // With AnySelection even one selected cell allows inserting and deleting; with WholeRows the
    // selection must span every column.
    const bool selectionFits = needs_ == Needs::AnySelection || wholeRowsSelected();
    insert_->setEnabled(selectionFits && grid_.rowCount() > 0);
    delete_->setEnabled(selectionFits && grid_.rowCount() > 0);
    append_->setEnabled(true);
}

// Anywhere on the grid, so rows can be added to an empty one.
void RowEditMenu::popUp(const QPoint& globalPosition) {
    if (!menu_.isEnabled())
        return;
    menu_.popup(globalPosition);
}

void RowEditMenu::insertBlankRows() {
    const CellBlock block = grid_.selection();
    // A firstRow of 0 means nothing is selected, which is what SpreadGrid::selection reports for
    // an empty grid or when no cell is current.
    if (grid_.rowCount() == 0 || block.firstRow == 0)
        return;
    grid_.stopEditing();
    // When every row is selected, as many blank rows as the grid holds go in before row 1,
    // doubling its length.
    const int first = block.allRows() ? 1 : block.firstRow;
    const int count = block.allRows() ? grid_.rowCount() : block.lastRow - block.firstRow + 1;
    grid_.insertRows(first, count);
    emit rowsChanged();
}

void RowEditMenu::deleteSelectedRows() {
    if (grid_.rowCount() == 0 || grid_.selection().firstRow == 0)
        return;
    if (messages().ask({deleteQuestion, MessageIcon::Question, MessageButtons::YesNo,
                        MessageAnswer::No, defaultMessageTitle()}) != MessageAnswer::Yes)
        return;
    grid_.stopEditing();
    if (grid_.selection().allRows()) {
        grid_.setRowCount(0);
    } else {
        QList<int> rows = grid_.selectedRows();
        // Rows are removed from the bottom up so each removal leaves the indexes still to go
        // untouched: rows 2 and 5 go as 5, then 2.
        std::sort(rows.rbegin(), rows.rend());
        for (const int row : rows)
            grid_.removeRows(row, 1);
    }
    emit rowsChanged();
}

void RowEditMenu::appendRows() {
    grid_.stopEditing();
    grid_.setRowCount(grid_.rowCount() + addedRows);
    grid_.setFocus();
    emit rowsChanged();
}

} // namespace zelbor::ui
