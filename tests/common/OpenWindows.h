#pragma once

#include <QApplication>
#include <QWidget>

// The program's top-level windows as a person sees them.
namespace zelbor::test {

// The visible top-level window of that class; nullptr when none is shown.
template <typename Window> Window* shownWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<Window*>(window); found && found->isVisible())
            return found;
    }
    return nullptr;
}

// Windows closed with Qt::WA_DeleteOnClose go now, as the event loop would take them.
inline void deleteClosedWindows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Closes every top-level window and lets the closed ones go.
inline void closeAllWindows() {
    for (QWidget* window : QApplication::topLevelWidgets())
        window->close();
    deleteClosedWindows();
}

} // namespace zelbor::test
