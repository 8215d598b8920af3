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

// Runs `act` on the modal window that the next call opens; a window still open after five
// seconds is closed, so a test never hangs.
inline void whenModalOpens(std::function<void(QWidget&)> act) {
    QTimer::singleShot(0, qApp, [act] {
        QPointer<QWidget> modal = QApplication::activeModalWidget();
        if (!modal) {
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
