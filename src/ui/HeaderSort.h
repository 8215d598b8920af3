#pragma once

#include "ui/SpreadGrid.h"

#include <QHash>
#include <QObject>
#include <optional>

namespace zelbor::ui {

// Sorts all rows of a grid by a column when the person clicks its header: the first click on a
// column sorts in the column's first order (ascending unless set), every further click on the
// same column in the other order. Each column keeps its own turn.
class HeaderSort : public QObject {
    Q_OBJECT
public:
    explicit HeaderSort(SpreadGrid& grid);

    void setFirstOrder(int column, Qt::SortOrder order);
    // What a click on the column's header does.
    void sortBy(int column);
    // Sorts again as the last click did (after the rows were loaded again); nothing before one.
    void sortAgain();
    std::optional<SortKey> lastSort() const { return last_; }

private:
    SpreadGrid& grid_;
    QHash<int, Qt::SortOrder> next_;
    std::optional<SortKey> last_;
};

} // namespace zelbor::ui
