#pragma once

#include <QStringView>

namespace zelbor::text {

// The half-width form of a character as the host's Windows maps it (LCMapString with the
// half-width flag): one or two characters, or an empty view when the character has none.
QStringView halfWidthForm(char16_t character);

} // namespace zelbor::text
