/*
 * Sets a wait override cursor when constructed and restores it when destroyed, so nested scopes
 * stack.
 */
#include "ui/BusyCursor.h"

#include <QApplication>

namespace zelbor::ui {

BusyCursor::BusyCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor() {
    QApplication::restoreOverrideCursor();
}

} // namespace zelbor::ui
