/*
 * Keeps, for each column, the order its next header click will use. sortBy sorts the grid in that
 * order, flips the stored order and remembers the key so that sortAgain can repeat it.
 */
#include "ui/HeaderSort.h"

namespace zelbor::ui {

HeaderSort::HeaderSort(SpreadGrid& grid) : QObject(&grid), grid_(grid) {
    connect(&grid_, &SpreadGrid::headerClicked, this, &HeaderSort::sortBy);
}

void HeaderSort::setFirstOrder(int column, Qt::SortOrder order) {
    next_.insert(column, order);
}

void HeaderSort::sortBy(int column) {
    const Qt::SortOrder order = next_.value(column, Qt::AscendingOrder);
    next_.insert(column, order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    last_ = SortKey{column, order};
    grid_.sort({*last_});
}

void HeaderSort::sortAgain() {
    if (last_)
        grid_.sort({*last_});
}

} // namespace zelbor::ui
