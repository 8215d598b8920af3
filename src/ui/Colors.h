#pragma once

#include <QColor>

namespace zelbor::ui {

// Colours are written in the system as Windows colour numbers: &HBBGGRR.
constexpr quint32 kLightYellowBgr = 0xC0FFFF; // a line that has a code
constexpr quint32 kLightGreenBgr = 0xC0FFC0;  // a line without one

inline QColor colorFromBgr(quint32 bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

} // namespace zelbor::ui
