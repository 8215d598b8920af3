/*
 * Derives the host's database names and settings name from HostVersion, gives the single
 * process-wide Session, and tells whether a server name means the local machine, which decides how
 * serverRootFor builds the root.
 */
#include "data/Session.h"

namespace zelbor::data {

QString Session::hostDatabasePrefix() const {
    return isVersion4() ? QStringLiteral("C40_") : QStringLiteral("C30_");
}

QString Session::settingsApplication() const {
    return isVersion4() ? QStringLiteral("ZTK4\\UN") : QStringLiteral("ZTK3\\UN");
}

QString Session::hostUserDatabase() const {
    return hostDatabasePrefix() + QStringLiteral("QUEL_USER");
}

QString Session::hostManagementDatabase() const {
    return hostDatabasePrefix() + QStringLiteral("管理情報");
}

QString Session::projectDatabase(const QString& projectName) const {
    return hostDatabasePrefix() + projectName;
}

Session& session() {
    // Made on the first call. Every later call returns the same object.
    static Session instance;
    return instance;
}

bool isLocalServer(const QString& serverName) {
    QString folded;
    for (const QChar c : serverName) {
        const char16_t u = c.unicode();
        // Full-width ASCII (U+FF01 to U+FF5E) is moved down to U+0021 to U+007E, so "（ＬＯＣＡＬ）"
        // folds to "(LOCAL)" and then compares equal after toLower.
        folded.append(u >= 0xFF01 && u <= 0xFF5E ? QChar(char16_t(u - 0xFF01 + 0x21)) : c);
    }
    return folded.toLower() == QLatin1String("(local)");
}

QString serverRootFor(const QString& serverName, const QString& serverDrive) {
    if (isLocalServer(serverName))
        return serverDrive;
    // For a server named SRV this gives two backslashes, SRV, then one backslash.
    return QStringLiteral("\\\\") + serverName + QLatin1Char('\\');
}

} // namespace zelbor::data
