#pragma once

#include <QIcon>
#include <QImage>

namespace zelbor::shell {

// The icon drawn at one size; needs no display, so the build can export it.
QImage programIconImage(int size);

// The program's icon: an estimate sheet with a code column.
QIcon programIcon();

} // namespace zelbor::shell
