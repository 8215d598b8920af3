#include "platform/FaultPoint.h"

#include <QByteArray>
#include <csignal>
#include <unistd.h>

namespace zelbor::platform {

void faultPoint(const char* name) {
    static const QByteArray chosen = qgetenv("ZTK_FAULT_AT");
    if (!chosen.isEmpty() && chosen == name)
        ::kill(::getpid(), SIGKILL);
}

} // namespace zelbor::platform
