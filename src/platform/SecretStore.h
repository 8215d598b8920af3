#pragma once

#include <QString>

namespace zelbor::platform {

enum class SecretBackend { KeyStore, PrivateFile };

// Secrets that the host keeps in its per-user settings store (the "sa" password) never go into
// the settings file. They go to the desktop's key store when a session bus exists and the key
// store answers within a few seconds; otherwise to a file beside the settings that only the
// user can read ($ZTK_HOME/settings/ZTK3/UN.secrets for "ZTK3\UN", mode 0600).
class SecretStore {
public:
    static QString privateFilePath(const QString& applicationName);

    // Empty when no secret is stored.
    static QString value(const QString& applicationName, const QString& section,
                         const QString& key);
    static bool setValue(const QString& applicationName, const QString& section, const QString& key,
                         const QString& secret);

    // Where a secret written now would go.
    static SecretBackend backend();
};

} // namespace zelbor::platform
