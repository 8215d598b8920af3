#pragma once

namespace zelbor::ui {

class SpreadGrid;

// The width in pixels at which the grid shows every column that is not hidden, with its row
// header and a vertical scroll bar, and no horizontal one.
int widthForColumns(const SpreadGrid& grid);

} // namespace zelbor::ui
