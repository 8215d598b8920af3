#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace zelbor::test {

// The control of that object name; fails the test when the window has none.
template <typename Control> Control* control(const QObject& window, const char* name) {
    auto* found = window.findChild<Control*>(QLatin1String(name));
    if (!found)
        ADD_FAILURE() << "no control " << name;
    return found;
}

// Shows the window as the active one, so focus moves between its controls as with a person.
inline void showActive(QWidget& window) {
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
}

// Runs `act` on the modal window that the next call opens, once it shows (events that the call
// lets run before, as a progress bar does, come first); a window still open after five seconds
// is closed, so a test never hangs.
inline void whenModalOpens(std::function<void(QWidget&)> act, int triesLeft = 500) {
    QTimer::singleShot(triesLeft == 500 ? 0 : 10, qApp, [act, triesLeft] {
        QPointer<QWidget> modal = QApplication::activeModalWidget();
        if (!modal) {
            if (triesLeft > 0)
                whenModalOpens(act, triesLeft - 1);
            else
                ADD_FAILURE() << "no modal window";
            return;
        }
        QTimer::singleShot(5000, qApp, [modal] {
            if (modal && modal->isVisible()) {
                ADD_FAILURE() << "modal window left open";
                modal->close();
            }
        });
        act(*modal);
    });
}

} // namespace zelbor::test
