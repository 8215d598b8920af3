/*
 * Kills or stops the process when an environment variable names the step just reached.
 */
#include "platform/FaultPoint.h"

#include <QByteArray>
#include <csignal>
#include <unistd.h>

namespace zelbor::platform {

void faultPoint(const char* name) {
    // Both variables are read once, on the first call, so later changes to the environment are not
    // seen.
    static const QByteArray killedAt = qgetenv("ZTK_FAULT_AT");
    static const QByteArray pausedAt = qgetenv("ZTK_PAUSE_AT");
    if (!killedAt.isEmpty() && killedAt == name)
        ::kill(::getpid(), SIGKILL);
    if (!pausedAt.isEmpty() && pausedAt == name)
        ::kill(::getpid(), SIGSTOP);
}

} // namespace zelbor::platform
