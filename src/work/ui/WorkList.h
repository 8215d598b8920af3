#pragma once

#include <QList>
#include <QString>

class QPushButton;

namespace zelbor::ui {
class SpreadGrid;
}

namespace zelbor::work {

// The list both work database windows show: read-only, whole rows, at least 12 rows.
constexpr int minimumListRows = 12;

struct ListColumn {
    QString header;
    double width; // 0: hidden
};

ui::SpreadGrid* workListGrid(const QList<ListColumn>& columns);

// Rows for that many names; never fewer than the list shows.
void setListRows(ui::SpreadGrid& grid, int names);

QPushButton* listButton(const QString& name, const QString& text);

} // namespace zelbor::work
