#pragma once

#include <QString>

namespace zelbor::platform {

// The folder that plays this PC for the program: drive map, settings, servers, run-time markers.
// $ZTK_HOME, else $XDG_DATA_HOME/ztk (~/.local/share/ztk).
QString ztkHome();

// Overrides the environment for this process (zelborctl --home, tests).
void setZtkHome(const QString& folder);

} // namespace zelbor::platform
