/*
 * Reads and writes per-application INI settings under $ZTK_HOME/settings. Nothing is cached: each
 * read loads the whole file, and each change loads it, edits it in memory and saves it again. A
 * file that does not exist yet reads as empty.
 */
#include "platform/SettingsStore.h"

#include "platform/Home.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace zelbor::platform {
namespace {

IniFile load(const QString& applicationName) {
    IniFile file(IniFile::Encoding::Utf8);
    file.load(SettingsStore::filePath(applicationName));
    return file;
}

bool store(const QString& applicationName, const IniFile& file) {
    const QString path = SettingsStore::filePath(applicationName);
    // The result of mkpath is ignored. If the folder cannot be made, save fails and that failure
    // is returned.
    QDir().mkpath(QFileInfo(path).path());
    return file.save(path);
}

} // namespace

QString SettingsStore::filePath(const QString& applicationName) {
    QString relative = applicationName;
    // Backslashes in the application name become folders: "ZTK3\UN" becomes "ZTK3/UN".
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return ztkHome() + QStringLiteral("/settings/") + relative + QStringLiteral(".ini");
}

QString SettingsStore::value(const QString& applicationName, const QString& section,
                             const QString& key, const QString& defaultValue) {
    return load(applicationName).value(section, key).value_or(defaultValue);
}

bool SettingsStore::setValue(const QString& applicationName, const QString& section,
                             const QString& key, const QString& value) {
    IniFile file = load(applicationName);
    file.setValue(section, key, value);
    return store(applicationName, file);
}

QList<QPair<QString, QString>> SettingsStore::sectionValues(const QString& applicationName,
                                                            const QString& section) {
    return load(applicationName).sectionValues(section);
}

bool SettingsStore::deleteSection(const QString& applicationName, const QString& section) {
    IniFile file = load(applicationName);
    file.removeSection(section);
    return store(applicationName, file);
}

} // namespace zelbor::platform
