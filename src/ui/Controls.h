#pragma once

#include <QLabel>

namespace zelbor::ui {

// A label whose access key ("&S") moves the focus to its control.
inline QLabel* buddyLabel(const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

} // namespace zelbor::ui
