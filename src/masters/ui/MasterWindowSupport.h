#pragma once

#include "platform/Interaction.h"

#include <QColor>

class QMenuBar;
class QProgressBar;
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

// A window's progress bar that stays hidden until the operation reports its first step, so
// what refuses the work before it starts shows over the window as it was. Use it in place of
// the progress of a ui::ProgressDisplay on the same bar, made after it.
Progress barOnFirstStep(QProgressBar* bar, const Progress& progress);

// The width a grid needs to show its row header, every column that is not hidden and a
// vertical scroll bar.
int gridWidth(const ui::SpreadGrid& grid);

} // namespace zelbor::masters
