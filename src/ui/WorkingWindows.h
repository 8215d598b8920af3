#pragma once

#include <QObject>
#include <functional>

class QWidget;

// Working windows and whoever waits for them to close (the main menu, which shows itself again
// then). A working window that closes and leaves its work to a window it opened (the import
// window to the work data editor) hands over: whoever followed the first follows the second.
namespace zelbor::ui {

// Call after `to` is shown and before `from` closes.
void handOver(QWidget& from, QWidget& to);

// Follows the window through its hand-overs and runs `done` once the last of them is destroyed
// (give them Qt::WA_DeleteOnClose). The program does not end in between, even while no window
// is visible. Nothing runs when `context` goes first.
void followWorkingWindow(QWidget& window, QObject& context, std::function<void()> done);

} // namespace zelbor::ui
