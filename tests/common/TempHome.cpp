/*
 * Gives each test its own home folder inside a temporary directory. While a TempHome lives,
 * ZTK_HOME points there and the session bus variable is unset; the destructor puts both back
 * exactly, either to the old value or unset again. Folders and drive letters are made below that
 * home. The free helpers build fixture paths, read and write files, make seeded random bytes and
 * resolve paths for comparison.
 */
#include "TempHome.h"

#include "platform/DriveMap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace zelbor::test {

namespace {
const char* const sessionBusVariable = "DBUS_SESSION_BUS_ADDRESS";
} // namespace

// The old value and whether the variable was set at all are both kept, because a variable that is
// set but empty differs from an unset one. dir_ is declared first, so its path exists before the
// body sets ZTK_HOME.
TempHome::TempHome()
    : previous_(qgetenv("ZTK_HOME")), hadPrevious_(qEnvironmentVariableIsSet("ZTK_HOME")),
      previousBus_(qgetenv(sessionBusVariable)),
      hadBus_(qEnvironmentVariableIsSet(sessionBusVariable)) {
    qputenv("ZTK_HOME", dir_.path().toLocal8Bit());
    qunsetenv(sessionBusVariable);
}

TempHome::~TempHome() {
    if (hadPrevious_)
        qputenv("ZTK_HOME", previous_);
    else
        qunsetenv("ZTK_HOME");
    if (hadBus_)
        qputenv(sessionBusVariable, previousBus_);
    else
        qunsetenv(sessionBusVariable);
}

QString TempHome::makeFolder(const QString& relative) const {
    const QString folder = dir_.path() + QLatin1Char('/') + relative;
    // mkpath also creates missing parents and succeeds when the folder is already there, so asking
    // twice for the same folder does no harm.
    QDir().mkpath(folder);
    return folder;
}

QString TempHome::mapDrive(QChar letter, const QString& type) const {
    // The folder is named after the lower-case letter, so 'C' maps to <home>/drives/c. A type name
    // that driveTypeFromName does not know falls back to a fixed drive.
    const QString folder = makeFolder(QStringLiteral("drives/") + letter.toLower());
    platform::DriveMap::mapDrive(
        letter, folder, platform::driveTypeFromName(type).value_or(platform::DriveType::Fixed));
    return folder;
}

QString fixturePath(const QString& name) {
    return QStringLiteral(ZELBOR_FIXTURES_DIR) + QLatin1Char('/') + name;
}

void writeFile(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(contents);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray randomBytes(qsizetype size, quint32 seed) {
    QRandomGenerator generator(seed);
    QByteArray data(size, Qt::Uninitialized);
    // Each byte is drawn from 0 to 255 by a generator started from seed, so the same size and seed
    // always give the same bytes.
    for (char& byte : data)
        byte = static_cast<char>(generator.bounded(256));
    return data;
}

QString canonical(const QString& path) {
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    // Walks up to the nearest existing ancestor, resolves that, then appends the missing names
    // again. For example, if only /tmp/x exists, /tmp/x/new/f.txt gives canonical("/tmp/x/new") +
    // "/f.txt", which becomes canonical("/tmp/x") + "/new/f.txt".
    return canonical(info.path()) + QLatin1Char('/') + info.fileName();
}

} // namespace zelbor::test
