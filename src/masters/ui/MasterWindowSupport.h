#pragma once

#include <QColor>

class QMenuBar;
class QWidget;

namespace zelbor::ui {
class SpreadGrid;
}

// What the master windows share besides the shared UI services.
namespace zelbor::masters {

// Rows the person reads but does not edit: RGB(255,255,190).
inline QColor readOnlyRowColor() {
    return QColor(255, 255, 190);
}

// A menu bar at the top of a dialog's layout, as a window with menus has it.
QMenuBar* addMenuBar(QWidget& dialog);

// The width a grid needs to show its row header, every column that is not hidden and a
// vertical scroll bar.
int gridWidth(const ui::SpreadGrid& grid);

} // namespace zelbor::masters
