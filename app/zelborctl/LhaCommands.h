#pragma once

#include "Command.h"

// zelborctl lha a|e|l|t: the archive library and helpers from the command line.
namespace zelbor::ctl {

QList<Command> lhaCommands();

} // namespace zelbor::ctl
