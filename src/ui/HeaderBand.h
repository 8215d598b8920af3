#pragma once

#include "ui/SpreadGrid.h"

namespace zelbor::ui {

// A title strip directly above a grid: a grid of column headers and no rows whose columns each
// stand over a group of the grid's columns and take the width those show, with a row header
// where the grid has one. It follows the grid when a column's width changes or the grid scrolls
// sideways; a window calls follow() after it sets widths or lays itself out.
class HeaderBand : public SpreadGrid {
    Q_OBJECT
public:
    struct Title {
        QString text;
        QList<int> gridColumns; // counted from 1, in the grid's order
    };

    HeaderBand(SpreadGrid& grid, QList<Title> titles, QWidget* parent = nullptr);

    // Lays the titles out over the grid's columns as they show now.
    void follow();

    // Pixels of the grid column's part that shows from the left edge of the grid's cells on.
    static int shownWidth(const SpreadGrid& grid, int column);

private:
    SpreadGrid& grid_;
    QList<Title> titles_;
};

} // namespace zelbor::ui
