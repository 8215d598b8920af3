#pragma once

#include <QList>
#include <QString>

class QPushButton;
class QWidget;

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

// The list above its OK (the default button) and Cancel buttons.
void layOutList(QWidget& window, ui::SpreadGrid* grid, QPushButton* ok, QPushButton* cancel);

// The work databases on the server in the list's columns: work name, database name and, where
// the list has a third column, the data file's time. The first cell becomes active.
void fillWorkList(ui::SpreadGrid& grid);

} // namespace zelbor::work
