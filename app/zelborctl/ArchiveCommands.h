#pragma once

#include "Command.h"

// zelborctl masters save|load: the master save and load windows from the command line.
namespace zelbor::ctl {

QList<Command> archiveCommands();

} // namespace zelbor::ctl
