#pragma once

#include <QIcon>

namespace zelbor::shell {

// The program's icon: an estimate sheet with a code column.
QIcon programIcon();

} // namespace zelbor::shell
