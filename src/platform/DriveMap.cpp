/*
 * Maps Windows-style paths onto a local tree under ztkHome()/dosdevices. Each drive is a link
 * named by its lowercase letter and a colon, and each network share is a link at
 * unc/<server>/<share>. A "types" text file beside the links keeps each drive's type and flags,
 * one line per letter. readTypes parses that file, and writeTypes rewrites it whole. resolve
 * chooses a branch by the form of the path, then matches each component below the root to an
 * existing entry without regard to case. drive combines the types line with whether the link
 * exists, and windowsPath maps a native path back by testing each drive's root.
 */
#include "platform/DriveMap.h"

#include "platform/Home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zelbor::platform {
namespace {

const QString typesFileName = QStringLiteral("types");

// Letter 'D' gives "d:"; findEntry still finds a link written as "D:".
QString linkName(QChar letter) {
    return QString(letter.toLower()) + QLatin1Char(':');
}

struct TypeLine {
    QChar letter;
    DriveInfo info;
};

// A missing or unreadable file gives an empty list. A line is skipped when it has fewer than two
// words or its first character is not a letter. An unknown type name reads as None, unknown flags
// are ignored, and a non-numeric free= value reads as 0. Duplicate letters are all kept.
QList<TypeLine> readTypes() {
    QList<TypeLine> lines;
    QFile file(DriveMap::dosdevicesFolder() + QLatin1Char('/') + typesFileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    while (!file.atEnd()) {
        const QStringList words = QString::fromUtf8(file.readLine())
                                      .simplified()
                                      .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 2 || words[0].isEmpty() || !words[0][0].isLetter())
            continue;
        DriveInfo info;
        info.letter = words[0][0].toUpper();
        info.type = driveTypeFromName(words[1]).value_or(DriveType::None);
        for (const QString& flag : words.mid(2)) {
            if (flag == QLatin1String("readonly"))
                info.writeProtected = true;
            else if (flag == QLatin1String("notready"))
                info.notReady = true;
            else if (flag.startsWith(QLatin1String("free=")))
                info.freeBytes = flag.mid(5).toLongLong();
        }
        lines.append({info.letter, info});
    }
    return lines;
}

// The folder is created first so that a fresh home can take the file. QSaveFile replaces the old
// file only on commit, so a failed write leaves it as it was.
bool writeTypes(const QList<TypeLine>& lines) {
    QDir().mkpath(DriveMap::dosdevicesFolder());
    QSaveFile file(DriveMap::dosdevicesFolder() + QLatin1Char('/') + typesFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    for (const TypeLine& line : lines) {
        QString text =
            QString(line.letter.toLower()) + QLatin1Char(' ') + driveTypeName(line.info.type);
        if (line.info.writeProtected)
            text += QStringLiteral(" readonly");
        if (line.info.notReady)
            text += QStringLiteral(" notready");
        // This tests whether the optional is set, so a stored value of 0 is still written.
        if (line.info.freeBytes)
            text += QStringLiteral(" free=") + QString::number(*line.info.freeBytes);
        file.write(text.toUtf8() + '\n');
    }
    return file.commit();
}

bool entryExists(const QString& path) {
    const QFileInfo info(path);
    // isSymLink makes a dangling link count as present, so a drive whose target folder is gone is
    // still found.
    return info.exists() || info.isSymLink();
}

// The entry of `folder` named `name` without regard to case; the exact name wins.
std::optional<QString> findEntry(const QString& folder, const QString& name) {
    // The exact name is tried first, which avoids listing the folder.
    if (entryExists(folder + QLatin1Char('/') + name))
        return name;
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                       QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return std::nullopt;
}

// Joins the components below `root`, finding each existing one without regard to case.
QString walkComponents(const QString& root, QStringView rest) {
    QStringList resolved;
    bool stillExisting = true;
    // Both '\' and '/' separate components, and empty parts from doubled separators are dropped.
    for (const auto& part : rest.split(u'\\', Qt::SkipEmptyParts)) {
        for (const auto& component : part.split(u'/', Qt::SkipEmptyParts)) {
            if (component == u".")
                continue;
            // ".." never climbs above the root, so "a\..\..\b" resolves to root/b. Lookups resume
            // afterwards because the parent level existed.
            if (component == u"..") {
                if (!resolved.isEmpty())
                    resolved.removeLast();
                stillExisting = true;
                continue;
            }
            const QString name = component.toString();
            const QString folder = resolved.isEmpty()
                                       ? root
                                       : root + QLatin1Char('/') + resolved.join(QLatin1Char('/'));
            std::optional<QString> found;
            // Once a component is missing, the components after it are not searched and are kept
            // as written.
            if (stillExisting)
                found = findEntry(folder, name);
            stillExisting = found.has_value();
            resolved.append(found.value_or(name));
        }
    }
    if (resolved.isEmpty())
        return root;
    // Avoids a doubled slash when the root is "/".
    return (root == QLatin1String("/") ? QString() : root) + QLatin1Char('/') +
           resolved.join(QLatin1Char('/'));
}

ResolvedPath resolveOnDrive(QChar letter, QStringView rest) {
    ResolvedPath result;
    result.drive = letter.toUpper();
    const QString folder = DriveMap::dosdevicesFolder();
    // Without the drive link, `local` stays empty.
    const std::optional<QString> link = findEntry(folder, linkName(letter));
    if (!link) {
        result.error = FileError::DeviceUnavailable;
        return result;
    }
    const QString root = folder + QLatin1Char('/') + *link;
    const DriveInfo info = DriveMap::drive(letter);
    // A link that is not a folder takes precedence over the notready flag. `local` is still filled
    // in either case.
    if (!QFileInfo(root).isDir())
        result.error = FileError::DeviceUnavailable;
    else if (info.notReady)
        result.error = FileError::DiskNotReady;
    result.local = walkComponents(root, rest);
    return result;
}

ResolvedPath resolveNetwork(QStringView path) {
    // path without the leading "\\": server\share\rest
    ResolvedPath result;
    const QString uncRoot = DriveMap::dosdevicesFolder() + QStringLiteral("/unc");
    QList<QStringView> parts;
    qsizetype start = 0;
    // Splits off server and share at whichever separator comes first. "srv\data\x\y" gives "srv"
    // and "data", and `start` points at "x\y". For "srv" alone the share is empty.
    for (int i = 0; i < 2; ++i) {
        qsizetype end = path.indexOf(u'\\', start);
        const qsizetype slash = path.indexOf(u'/', start);
        if (end < 0 || (slash >= 0 && slash < end))
            end = slash;
        parts.append(path.mid(start, end < 0 ? -1 : end - start));
        start = end < 0 ? path.size() : end + 1;
    }
    const auto server = findEntry(uncRoot, parts[0].toString());
    const auto share = server ? findEntry(uncRoot + QLatin1Char('/') + *server, parts[1].toString())
                              : std::nullopt;
    // An empty server name can still match the unc folder itself through findEntry, so the empty
    // checks are needed as well as `share`.
    if (parts[0].isEmpty() || parts[1].isEmpty() || !share) {
        result.error = FileError::DeviceUnavailable;
        return result;
    }
    const QString root = uncRoot + QLatin1Char('/') + *server + QLatin1Char('/') + *share;
    // The share entry exists but is not a folder; `local` is still filled.
    if (!QFileInfo(root).isDir())
        result.error = FileError::DeviceUnavailable;
    result.local = walkComponents(root, path.mid(start));
    return result;
}

} // namespace

QString resolveBelow(const QString& root, QStringView components) {
    return walkComponents(root, components);
}

// None gives an empty string. Other, and any value not listed, gives the generic failure message.
QString describe(FileError error) {
    switch (error) {
    case FileError::None:
        return QString();
    case FileError::NotFound:
        return QStringLiteral("ファイルが見つかりません。");
    case FileError::DeviceUnavailable:
        return QStringLiteral("デバイスが使用できません。");
    case FileError::DiskNotReady:
        return QStringLiteral("ディスクの準備ができていません。");
    case FileError::DeviceIoError:
        return QStringLiteral("デバイス I/O エラーです。");
    case FileError::WriteProtected:
        return QStringLiteral("ディスクは書き込み禁止です。");
    case FileError::AccessDenied:
        return QStringLiteral("書き込みできません。");
    case FileError::AlreadyExists:
        return QStringLiteral("既に同名のファイルが存在しています。");
    case FileError::Other:
        break;
    }
    return QStringLiteral("ファイルの操作に失敗しました。");
}

// These are the type words stored in the types file; driveTypeFromName reads them back without
// regard to case.
QString driveTypeName(DriveType type) {
    switch (type) {
    case DriveType::Removable:
        return QStringLiteral("removable");
    case DriveType::Fixed:
        return QStringLiteral("fixed");
    case DriveType::Network:
        return QStringLiteral("network");
    case DriveType::None:
        break;
    }
    return QStringLiteral("none");
}

std::optional<DriveType> driveTypeFromName(const QString& name) {
    for (DriveType type :
         {DriveType::None, DriveType::Removable, DriveType::Fixed, DriveType::Network}) {
        if (name.compare(driveTypeName(type), Qt::CaseInsensitive) == 0)
            return type;
    }
    return std::nullopt;
}

QString DriveMap::dosdevicesFolder() {
    return ztkHome() + QStringLiteral("/dosdevices");
}

QList<DriveInfo> DriveMap::drives() {
    QList<DriveInfo> result;
    // Lists only letters with a link, in letter order.
    for (char16_t c = u'A'; c <= u'Z'; ++c) {
        const DriveInfo info = drive(QChar(c));
        if (info.type != DriveType::None)
            result.append(info);
    }
    return result;
}

// The last types line for the letter wins. The link decides whether the drive exists: no link
// gives None whatever the line says, and a link with no line or with "none" gives Fixed.
DriveInfo DriveMap::drive(QChar letter) {
    DriveInfo info;
    info.letter = letter.toUpper();
    for (const TypeLine& line : readTypes()) {
        if (line.letter == info.letter)
            info = line.info;
    }
    const bool linked = findEntry(dosdevicesFolder(), linkName(letter)).has_value();
    if (!linked)
        info.type = DriveType::None;
    else if (info.type == DriveType::None)
        info.type = DriveType::Fixed;
    return info;
}

ResolvedPath DriveMap::resolve(const QString& windowsPath) {
    // A single leading slash marks a native path, which is returned unchanged with no error. A
    // leading "//" goes to the share branch.
    if (windowsPath.startsWith(QLatin1Char('/')) && !windowsPath.startsWith(QLatin1String("//")))
        return {windowsPath, FileError::None, std::nullopt};
    // Only an ASCII letter and a colon count as a drive. "d:\work\a.txt" is resolved below the
    // root of drive D.
    if (windowsPath.size() >= 2 && windowsPath[1] == QLatin1Char(':') &&
        windowsPath[0].isLetter() && windowsPath[0].unicode() < 128)
        return resolveOnDrive(windowsPath[0], QStringView(windowsPath).mid(2));
    if (windowsPath.startsWith(QLatin1String("\\\\")) ||
        windowsPath.startsWith(QLatin1String("//")))
        return resolveNetwork(QStringView(windowsPath).mid(2));
    // A rooted path without a drive letter is taken to be on drive C.
    if (windowsPath.startsWith(QLatin1Char('\\')))
        return resolveOnDrive(QLatin1Char('C'), windowsPath);
    // Any other path is relative to the process's current directory, and no error is set.
    ResolvedPath result;
    result.local = walkComponents(QDir::currentPath(), windowsPath);
    return result;
}

QString DriveMap::localPath(const QString& windowsPath) {
    return resolve(windowsPath).local;
}

// The folder must exist to be canonicalised, otherwise the result is empty. The first drive in
// letter order whose canonical root contains the target wins. With root /x/d, the path
// /x/d/a/b.txt gives "D:\a\b.txt", and /x/d itself gives "D:\".
QString DriveMap::windowsPath(const QString& nativePath) {
    const QFileInfo info(nativePath);
    const QString canonicalFolder = info.isDir()
                                        ? info.canonicalFilePath()
                                        : QFileInfo(info.absolutePath()).canonicalFilePath();
    if (canonicalFolder.isEmpty())
        return {};
    const QString target =
        info.isDir() ? canonicalFolder : canonicalFolder + QLatin1Char('/') + info.fileName();
    for (const DriveInfo& drive : drives()) {
        const QString root =
            QFileInfo(localPath(QString(drive.letter) + QStringLiteral(":\\"))).canonicalFilePath();
        // The appended '/' stops root /x/d from matching /x/dd.
        if (root.isEmpty() || (target != root && !target.startsWith(root + QLatin1Char('/'))))
            continue;
        QString rest = target.mid(root.size());
        rest.replace(QLatin1Char('/'), QLatin1Char('\\'));
        if (rest.isEmpty())
            rest = QStringLiteral("\\");
        return QString(drive.letter) + QLatin1Char(':') + rest;
    }
    return {};
}

// Any existing link is replaced, with the target made absolute. If linking fails, the types file
// is left untouched. Otherwise the letter's line is replaced by a fresh one, so its flags are
// reset, and the lines are sorted by letter.
bool DriveMap::mapDrive(QChar letter, const QString& localFolder, DriveType type) {
    const QString folder = dosdevicesFolder();
    QDir().mkpath(folder);
    const QString link = folder + QLatin1Char('/') + linkName(letter);
    QFile::remove(link);
    if (!QFile::link(QFileInfo(localFolder).absoluteFilePath(), link))
        return false;
    QList<TypeLine> lines = readTypes();
    lines.removeIf([&](const TypeLine& line) { return line.letter == letter.toUpper(); });
    DriveInfo info;
    info.letter = letter.toUpper();
    info.type = type;
    lines.append({info.letter, info});
    std::sort(lines.begin(), lines.end(),
              [](const TypeLine& a, const TypeLine& b) { return a.letter < b.letter; });
    return writeTypes(lines);
}

// Only an existing types line is changed. A letter without a line returns false and nothing is
// written, and the drive type is kept.
bool DriveMap::setDriveFlags(QChar letter, bool writeProtected, bool notReady,
                             std::optional<qint64> freeBytes) {
    QList<TypeLine> lines = readTypes();
    for (TypeLine& line : lines) {
        if (line.letter != letter.toUpper())
            continue;
        line.info.writeProtected = writeProtected;
        line.info.notReady = notReady;
        line.info.freeBytes = freeBytes;
        return writeTypes(lines);
    }
    return false;
}

// Share links get no types line; an existing link of the same name is replaced.
bool DriveMap::mapShare(const QString& server, const QString& share, const QString& localFolder) {
    const QString folder = dosdevicesFolder() + QStringLiteral("/unc/") + server;
    QDir().mkpath(folder);
    const QString link = folder + QLatin1Char('/') + share;
    QFile::remove(link);
    return QFile::link(QFileInfo(localFolder).absoluteFilePath(), link);
}

} // namespace zelbor::platform
