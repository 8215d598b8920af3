/*
 * Finds the program's home folder, from ZTK_HOME when set and otherwise from the XDG data folder,
 * and lets a process set ZTK_HOME for itself.
 */
#include "platform/Home.h"

#include <QDir>
#include <QStandardPaths>

namespace zelbor::platform {

QString ztkHome() {
    const QString fromEnvironment = qEnvironmentVariable("ZTK_HOME");
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(QDir(fromEnvironment).absolutePath());
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(dataHome + QStringLiteral("/ztk"));
}

void setZtkHome(const QString& folder) {
    // Nothing is cached, so later ztkHome calls in this process see the new value.
    qputenv("ZTK_HOME", QDir(folder).absolutePath().toLocal8Bit());
}

} // namespace zelbor::platform
