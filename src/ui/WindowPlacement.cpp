/*
 * Converts between twips and pixels at a fixed 15 twips per pixel, moves, sizes and centres
 * top-level windows on their screen, and shows a window on top while the focus stays on the window
 * the person was using.
 */
#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cmath>

namespace zelbor::ui {

namespace {

constexpr double twipsPerPixel = 15.0;

} // namespace

int pixelsFromTwips(int twips) {
    // Rounds to the nearest pixel. 1440 twips give 96 pixels, 7 twips give 0 (7/15 is about 0.47)
    // and 8 twips give 1.
    return static_cast<int>(std::lround(twips / twipsPerPixel));
}

int screenHeightInTwips(const QWidget* window) {
    const QScreen* screen = window ? window->screen() : QApplication::primaryScreen();
    if (!screen)
        return 0;
    return static_cast<int>(std::lround(screen->geometry().height() * twipsPerPixel));
}

void placeInTwips(QWidget& window, int left, int top, int width, int height) {
    window.move(pixelsFromTwips(left), pixelsFromTwips(top));
    window.resize(pixelsFromTwips(width), pixelsFromTwips(height));
}

void centerOnScreen(QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
}

void showOnTopWithoutFocus(QWidget& window) {
    // Taken before show(), since showing can make the new window active. The QPointer turns null
    // if that window is destroyed before the timer fires.
    QPointer<QWidget> inUse = QApplication::activeWindow();
    window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window.setAttribute(Qt::WA_ShowWithoutActivating, true);
    window.show();
    // There is nothing to give back when no window had the focus or the shown window already had
    // it.
    if (!inUse || inUse == &window)
        return;
    // Not every platform leaves the activation alone: give the focus back once the window is up.
    QTimer::singleShot(0, inUse, [inUse] {
        if (inUse && inUse->isVisible())
            inUse->activateWindow();
    });
}

} // namespace zelbor::ui
