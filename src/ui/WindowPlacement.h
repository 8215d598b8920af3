#pragma once

class QWidget;

// Window sizes and places as the windows' descriptions give them (twips, 1/1440 inch), and
// windows that stay above all others.
namespace zelbor::ui {

// 15 twips to a pixel, as on a screen of 96 dots per inch.
int pixelsFromTwips(int twips);

// The height of the screen the window is on (or the primary screen), in twips.
int screenHeightInTwips(const QWidget* window = nullptr);

// Moves and sizes a top-level window; the frame's top left corner goes to (left, top).
void placeInTwips(QWidget& window, int left, int top, int width, int height);

// Places a top-level window in the middle of its screen, as a window without a place of its own
// opens.
void centerOnScreen(QWidget& window);

// Shows the window above all others without taking the focus from the window in use: the
// person goes on where they were and can click into it when they need it.
void showOnTopWithoutFocus(QWidget& window);

} // namespace zelbor::ui
