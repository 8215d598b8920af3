#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace zelbor::platform {

// The per-user settings store of the host (on Windows the registry), one INI file per
// application name: "ZTK3\UN" lives in $ZTK_HOME/settings/ZTK3/UN.ini (UTF-8). Values of a
// section keep the order they were written in.
class SettingsStore {
public:
    static QString filePath(const QString& applicationName);

    static QString value(const QString& applicationName, const QString& section, const QString& key,
                         const QString& defaultValue = QString());
    static bool setValue(const QString& applicationName, const QString& section, const QString& key,
                         const QString& value);
    static QList<QPair<QString, QString>> sectionValues(const QString& applicationName,
                                                        const QString& section);
    static bool deleteSection(const QString& applicationName, const QString& section);
};

} // namespace zelbor::platform
