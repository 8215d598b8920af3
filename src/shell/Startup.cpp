/*
 * Runs the program's start. It makes sure the ini file exists, reads the host version from it, and
 * resolves the host's top folder and server data folder into the session. It then starts either
 * from command-line parameters or through the login callback, and picks the first window. Main
 * fixes the order: the version must be known before ReadHostPaths, and the paths before any server
 * is contacted.
 */
#include "shell/Startup.h"

#include "data/Connections.h"
#include "data/MasterWork.h"
#include "data/Session.h"
#include "data/Users.h"
#include "platform/Cp932.h"
#include "platform/DriveMap.h"
#include "platform/FileServices.h"
#include "platform/IniFile.h"
#include "platform/SettingsStore.h"

#include <limits>

namespace zelbor::shell {

namespace files = platform::files;
using data::session;

namespace {

// Written only when the program folder has no ini file; it sets version 0.
const QByteArray newIniContents =
    platform::cp932::encode(QStringLiteral("'\r\n'ﾓﾙﾃｨｶ\r\n'\r\n\r\n[Version]\r\nVer=0\r\n\r\n"));

// Only the first byte counts: "3" gives 3, "12" gives 1, and empty or non-digit text gives 0.
quint8 versionFromIni(const QString& value) {
    const QByteArray bytes = platform::cp932::encode(value);
    if (bytes.isEmpty() || bytes[0] < '0' || bytes[0] > '9')
        return 0;
    return static_cast<quint8>(bytes[0] - '0');
}

// A number that does not parse as the parameter's type counts as absent.
template <typename Integer>
Integer parameterNumber(const QStringList& arguments, int position, Integer absent) {
    // Positions count from 1, and a list too short for the position returns absent. For qint16,
    // "70000" is out of range and also returns absent.
    if (arguments.size() < position)
        return absent;
    bool ok = false;
    const qint64 value = arguments[position - 1].toLongLong(&ok);
    if (!ok || value < std::numeric_limits<Integer>::min() ||
        value > std::numeric_limits<Integer>::max())
        return absent;
    return static_cast<Integer>(value);
}

void showError(Prompter& prompter, const QString& text) {
    prompter.inform(text, MessageIcon::Error);
}

// The first field of the file: up to the first comma or line end, quotes taken off.
QString firstField(const QString& text) {
    // Only the first line counts. A quoted field ends at the next quote, or at line end when there
    // is none: the line "DATA\SV",x gives DATA\SV, and so does the unquoted DATA\SV,x.
    QString line = text.section(QLatin1Char('\n'), 0, 0);
    line.remove(QLatin1Char('\r'));
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QLatin1Char('"'))) {
        const qsizetype close = trimmed.indexOf(QLatin1Char('"'), 1);
        return trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
    }
    return line.section(QLatin1Char(','), 0, 0).trimmed();
}

// "C:", "C:\ZTK3": a drive letter, then nothing or a folder from the drive's root.
bool isOnADrive(const QString& path) {
    // The letter must be ASCII: C:\ZTK3 and C: pass, while C:ZTK3, /srv/ztk3 and \\srv\share do
    // not.
    return path.size() >= 2 && path[0].isLetter() && path[0].unicode() < 128 &&
           path[1] == QLatin1Char(':') &&
           (path.size() == 2 || path[2] == QLatin1Char('\\') || path[2] == QLatin1Char('/'));
}

bool startFromParameters(StartupServices& services) {
    data::Session& s = session();
    // The server name and user number come from the parameters already in the session; each
    // failure is shown and ends the start.
    if (!data::OpenHostConnections()) {
        showError(services.prompter,
                  QStringLiteral("パラメータで渡されたサーバがつながりません．"));
        return false;
    }
    s.serverDrive = data::ReadServerDrive(0);
    s.serverRoot = data::serverRootFor(s.serverName, s.serverDrive);
    if (!data::UserExists(s.userNumber)) {
        showError(services.prompter,
                  QStringLiteral("パラメータで渡されたユーザー番号がありません."));
        return false;
    }
    // Interrupted master work is recovered as on a login with database checks.
    data::RecoverMasterWork(s.serverRoot, services.prompter);
    return true;
}

} // namespace

QString IniFilePath(const QString& programFolder) {
    QString folder = programFolder;
    // A separator is added only when missing: a slash for a path starting with one, a backslash
    // otherwise.
    if (!folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/')))
        folder += folder.startsWith(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\');
    return folder + iniFileName;
}

QString LocateProgramFolder(const QString& executableFolder) {
    if (files::isFile(IniFilePath(executableFolder)))
        return executableFolder;
    // Without an ini file next to the executable, the first fixed drive in DriveMap order that
    // holds ZTK3\UN\SYSTEM is taken; failing that, the executable's folder stays.
    for (const platform::DriveInfo& drive : platform::DriveMap::drives()) {
        if (drive.type != platform::DriveType::Fixed)
            continue;
        const QString folder = QString(drive.letter) + QStringLiteral(":\\ZTK3\\UN\\SYSTEM");
        if (files::isDirectory(folder))
            return folder;
    }
    return executableFolder;
}

int EnsureIniFile(const QString& programFolder, Prompter& prompter) {
    const QString path = IniFilePath(programFolder);
    // Returns 1 only when a missing file cannot be written; an existing file is left untouched.
    if (files::isFile(path))
        return 0;
    const platform::FileError error = files::writeAll(path, newIniContents);
    if (error == platform::FileError::None)
        return 0;
    prompter.inform(platform::describe(error), MessageIcon::Error, QStringLiteral("ｼｽﾃﾑｴﾗｰ"));
    return 1;
}

QStringList SplitArguments(const QString& commandLine) {
    QStringList arguments;
    QString current;
    // Spaces and tabs separate arguments. Runs of them give no empty entries, and quotes are kept
    // as ordinary characters.
    for (const QChar c : commandLine) {
        if (c == u' ' || c == u'\t') {
            if (!current.isEmpty())
                arguments.append(current);
            current.clear();
            continue;
        }
        current.append(c);
    }
    if (!current.isEmpty())
        arguments.append(current);
    return arguments;
}

void ReadHostPaths() {
    data::Session& s = session();
    s.hostTopPath = platform::SettingsStore::value(s.settingsApplication(), QStringLiteral("Path"),
                                                   QStringLiteral("TopPath"));
    // Every path of the host's is built on TopPath with "\" and resolved through the drive map;
    // a folder that is not on a drive ("/srv/ztk3", a share) would put files anywhere.
    if (!isOnADrive(s.hostTopPath))
        s.hostTopPath.clear();
    // hostDrive is the first letter of TopPath, or empty when TopPath was cleared.
    s.hostDrive = s.hostTopPath.left(1);
    ReadServerDataFolder();
}

void ReadServerDataFolder() {
    data::Session& s = session();
    // The default for the session's version is set first, so it stands whenever the file is
    // missing or unreadable or its first field is empty.
    s.serverDataFolder = s.isVersion4() ? QStringLiteral("ZTK4SVUN\\UN\\DATA\\")
                                        : QStringLiteral("ZTK3SVUN\\UN\\DATA\\");
    const auto contents =
        files::readAll(s.hostTopPath + QStringLiteral("\\UN\\TEMP\\SV_COMDATAPATH.tmp"));
    if (!contents || s.hostTopPath.isEmpty())
        return;
    const QString field = firstField(platform::cp932::decode(*contents));
    if (!field.isEmpty())
        s.serverDataFolder = field;
}

StartupTarget Main(const QString& programFolder, const QString& commandLine,
                   StartupServices& services) {
    data::Session& s = session();
    // The parameter fields are reset so values from a previous run cannot decide the start mode.
    s.serverName.clear();
    s.userNumber = -1;
    s.startInImport = 0;
    if (EnsureIniFile(programFolder, services.prompter) == 1)
        return StartupTarget::End;
    // The version is read before ReadHostPaths, because the data folder it reads depends on the
    // version.
    s.HostVersion = versionFromIni(platform::ReadPrivateProfileString(
        QStringLiteral("Version"), QStringLiteral("Ver"), QString(), IniFilePath(programFolder)));
    ReadHostPaths();
    if (s.hostTopPath.isEmpty()) {
        showError(services.prompter, missingHostMessage);
        return StartupTarget::End;
    }
    s.arguments = SplitArguments(commandLine);
    s.serverName = s.arguments.value(0);
    s.userNumber = parameterNumber<qint32>(s.arguments, 2, -1);
    s.startInImport = parameterNumber<qint16>(s.arguments, 3, 0);

    // Both a server name and a user number are needed to skip the login window; a missing
    // showLogin callback ends the start.
    if (!s.serverName.isEmpty() && s.userNumber != -1) {
        if (!startFromParameters(services))
            return StartupTarget::End;
    } else if (!services.showLogin || !services.showLogin()) {
        return StartupTarget::End;
    }
    // A nonzero third parameter goes straight to import, so the master connections the main menu
    // would open on load are opened here, with the same error report.
    if (s.startInImport == 0)
        return StartupTarget::MainMenu;
    if (!data::OpenMasterConnections()) {
        data::Connection& failed = data::masterConnection().isOpen() ? data::managementConnection()
                                                                     : data::masterConnection();
        data::ReportDatabaseErrors(failed);
        return StartupTarget::End;
    }
    return StartupTarget::Import;
}

} // namespace zelbor::shell
