#pragma once

#include "Command.h"

// zelborctl update-set make|apply: producing update disk sets and applying them as setup does.
namespace zelbor::ctl {

QList<Command> setupCommands();

} // namespace zelbor::ctl
