#pragma once

#include "Command.h"

// zelborctl export workbook|csv, masters csv: the outputs of the work data and the masters.
namespace zelbor::ctl {

QList<Command> exportCommands();

} // namespace zelbor::ctl
