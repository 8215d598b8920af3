/*
 * Implements the archive library on top of the in-memory LHA codec. Each command reads the whole
 * archive file with load() and lists its headers, then either rewrites the archive or decodes
 * members into files. execute() splits the command line, accepts only the -r switch, and sends "a"
 * to addFiles and "e" to extractFiles; their CommandStatus becomes the integer result.
 * checkArchive() and execute() hold a BusyScope on busy_, which is what running() reports.
 * openArchive() hands a Finder its own LoadedArchive, and the Finder walks the members read at
 * that moment.
 */
#include "platform/lha/ArchiveLibrary.h"

#include "platform/Cp932.h"
#include "platform/DriveMap.h"
#include "platform/FileServices.h"
#include "platform/lha/Archive.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace zelbor::lha {
namespace {

constexpr int libraryVersion = 100;

namespace files = platform::files;

const std::uint8_t* bytesOf(const QByteArray& data) {
    return reinterpret_cast<const std::uint8_t*>(data.constData());
}

// Counts a command as running for as long as it lives.
class BusyScope {
public:
    // A count rather than a flag, so two overlapping commands keep running() true until both have
    // ended.
    explicit BusyScope(int& busy) : busy_(busy) { ++busy_; }
    ~BusyScope() { --busy_; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    int& busy_;
};

// Prefers unixTime when an extended header or level 2 set it; it stays -1 otherwise. The DOS word
// packs year minus 1980 in bits 25..31, month in 21..24, day in 16..20, hour in 11..15, minute in
// 5..10 and halved seconds in 0..4, so a low field of 29 gives 58 seconds; the result is read as
// local time.
QDateTime modifiedTime(const Member& member) {
    if (member.unixTime >= 0)
        return QDateTime::fromSecsSinceEpoch(member.unixTime);
    const std::uint32_t t = member.dosTime;
    const QDate date(1980 + static_cast<int>(t >> 25), static_cast<int>((t >> 21) & 15),
                     static_cast<int>((t >> 16) & 31));
    const QTime time(static_cast<int>((t >> 11) & 31), static_cast<int>((t >> 5) & 63),
                     static_cast<int>(t & 31) * 2);
    return QDateTime(date, time);
}

QString displayName(const Member& member) {
    return platform::cp932::decode(
        QByteArrayView(member.name.data(), static_cast<qsizetype>(member.name.size())));
}

MemberInfo infoOf(const Member& member) {
    MemberInfo info;
    info.fileName = QByteArray(member.name.data(), static_cast<qsizetype>(member.name.size()));
    // All five bytes of the method id, such as "-lh5-", are taken; the array has no terminating
    // zero.
    info.method = QString::fromLatin1(member.method, 5);
    info.originalSize = static_cast<qint64>(member.originalSize);
    info.packedSize = static_cast<qint64>(member.packedSize);
    info.crc = member.crc;
    info.modified = modifiedTime(member);
    return info;
}

// Native paths ("/tmp/x") take '/', Windows-form paths '\'.
QString joinPath(QString folder, const QString& name) {
    // Trailing separators are dropped, but a one-character folder is kept. So "C:\TEMP\" plus
    // "X.MDF" gives "C:\TEMP\X.MDF", and "/tmp/" gives "/tmp/X.MDF".
    while (folder.size() > 1 &&
           (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/'))))
        folder.chop(1);
    // Only a path starting with a single '/' counts as native; one starting with "//" or a drive
    // letter takes '\'.
    const QChar separator = folder.startsWith(QLatin1Char('/')) && !folder.startsWith(u"//")
                                ? QLatin1Char('/')
                                : QLatin1Char('\\');
    return folder + separator + name;
}

QString lastComponent(const QString& path) {
    // Either separator counts. With neither, lastIndexOf gives -1 and the whole path is returned.
    const qsizetype cut =
        std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

// The longest file name the file systems take, in bytes of the local encoding.
constexpr qsizetype longestFileName = 255;

// The name a member is extracted under (its last component), or nothing when no file could take
// it: empty, "." or "..", or too long. Folders inside the archive are not extracted.
std::optional<QString> extractedName(const Member& member) {
    const std::string_view base = baseName(member.name);
    const QString name =
        platform::cp932::decode(QByteArrayView(base.data(), static_cast<qsizetype>(base.size())));
    // The length limit is checked on the name as the local file system encodes it, not on the
    // CP932 bytes.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        QFile::encodeName(name).size() > longestFileName)
        return std::nullopt;
    return name;
}

struct LoadedArchive {
    QByteArray data;
    Listing listing;
    bool readable = false;

    // What extraction takes: members, readable headers, and a file name for every member that
    // is not a folder.
    bool extractable() const {
        // An archive with no members, or one whose listing stopped at a damaged header, is not
        // extractable.
        if (!readable || listing.error != ArchiveError::None || listing.members.empty())
            return false;
        return std::all_of(listing.members.begin(), listing.members.end(),
                           [](const Member& member) {
                               // Folder members need no file name, since extraction skips them.
                               return member.isDirectory() || extractedName(member).has_value();
                           });
    }
};

LoadedArchive load(const QString& archivePath) {
    LoadedArchive archive;
    // The whole file is held in memory; members are later decoded straight from these bytes.
    std::optional<QByteArray> data = files::readAll(archivePath);
    if (!data)
        return archive;
    archive.readable = true;
    archive.data = std::move(*data);
    // A damaged header does not make load fail. It shows in listing.error, and the members before
    // it stay listed.
    archive.listing =
        readMembers(bytesOf(archive.data), static_cast<std::size_t>(archive.data.size()));
    return archive;
}

class Finder : public ArchiveFinder {
public:
    explicit Finder(LoadedArchive archive) : archive_(std::move(archive)) {}

    // Resets the walk, so a Finder can be reused with a new wildcard.
    std::optional<MemberInfo> findFirst(const QString& wildcard) override {
        wildcard_ = wildcard;
        next_ = 0;
        return findNext();
    }
    std::optional<MemberInfo> findNext() override {
        const std::vector<Member>& members = archive_.listing.members;
        while (next_ < members.size()) {
            // next_ moves past each member it checks, so findNext resumes after the last match.
            // The wildcard is matched against the full decoded name, folders included.
            const Member& member = members[next_++];
            if (files::wildcardMatch(wildcard_, displayName(member)))
                return infoOf(member);
        }
        return std::nullopt;
    }

private:
    LoadedArchive archive_;
    QString wildcard_;
    std::size_t next_ = 0;
};

CommandStatus addFiles(const QString& archivePath, const QStringList& sources, QString& output) {
    std::vector<std::uint8_t> result;
    LoadedArchive existing;
    // A missing archive is created; an existing one must list cleanly, or nothing is written.
    if (files::exists(archivePath)) {
        existing = load(archivePath);
        if (!existing.readable || existing.listing.error != ArchiveError::None)
            return CommandStatus::ArchiveDamaged;
    }
    std::vector<std::vector<std::uint8_t>> added;
    QStringList addedNames;
    for (const QString& source : sources) {
        // Members take only the source's last component, so "C:\TEMP\X.MDF" is stored as "X.MDF".
        const QString name = lastComponent(source);
        const QByteArray encoded = platform::cp932::encode(name);
        // A name that does not come back unchanged from encoding and decoding through CP932 is
        // rejected, since its bytes would not hold it faithfully.
        if (name.isEmpty() || platform::cp932::decode(encoded) != name ||
            !isSafeName(std::string_view(encoded.constData(), encoded.size())))
            return CommandStatus::BadMemberName;
        const std::optional<QByteArray> contents = files::readAll(source);
        const std::optional<QDateTime> modified = files::lastModified(source);
        if (!contents || !modified)
            return CommandStatus::SourceNotFound;
        // Every source is read and packed before anything is written, so a missing source leaves
        // the archive as it was.
        added.push_back(
            buildMember({encoded.toStdString(), modified->toSecsSinceEpoch(), bytesOf(*contents),
                         static_cast<std::size_t>(contents->size())}));
        addedNames.append(name);
        output += QStringLiteral("Adding %1\n").arg(name);
    }
    // Kept members are copied byte for byte, header and packed data, without decoding. A member
    // whose full decoded name equals an added name, ignoring case, is dropped, and the new member
    // takes its place.
    for (const Member& member : existing.listing.members) {
        if (addedNames.contains(displayName(member), Qt::CaseInsensitive))
            continue;
        const auto* from = bytesOf(existing.data) + member.headerOffset;
        result.insert(result.end(), from, bytesOf(existing.data) + member.endOffset());
    }
    // New members follow the kept ones, in command-line order.
    for (const std::vector<std::uint8_t>& member : added)
        result.insert(result.end(), member.begin(), member.end());
    // This zero byte is the end mark that readMembers stops at.
    result.push_back(0);
    const QByteArray bytes(reinterpret_cast<const char*>(result.data()),
                           static_cast<qsizetype>(result.size()));
    return files::writeAll(archivePath, bytes) == platform::FileError::None
               ? CommandStatus::Ok
               : CommandStatus::WriteFailed;
}

bool wanted(const QString& name, const QStringList& patterns) {
    // No patterns means every member.
    if (patterns.isEmpty())
        return true;
    for (const QString& pattern : patterns) {
        if (files::wildcardMatch(pattern, name))
            return true;
    }
    return false;
}

// Decodes the member straight into its file (so memory stays bounded whatever size the member
// claims), through a temporary file that takes the target's place only when the member decoded
// whole with its CRC right. A link in the target's place is replaced, never written through.
CommandStatus extractMember(const LoadedArchive& archive, const Member& member,
                            const QString& target) {
    // When the free space cannot be found, the check is skipped and extraction is tried anyway.
    const std::optional<qint64> free = files::freeSpace(target);
    if (free && static_cast<std::uint64_t>(*free) < member.originalSize)
        return CommandStatus::NotEnoughSpace;
    // On any failure below, the file is left uncommitted, so QSaveFile discards its temporary file
    // instead of taking the target's place.
    QSaveFile file;
    if (files::removeLink(target) != platform::FileError::None ||
        files::openForReplacing(target, file) != platform::FileError::None)
        return CommandStatus::WriteFailed;
    bool written = true;
    const ArchiveError error = decodeMember(
        bytesOf(archive.data), member, [&](const std::uint8_t* data, std::size_t size) {
            const auto length = static_cast<qint64>(size);
            // Returning false makes the decoder stop with Stopped; written then records that the
            // failure was the disk's.
            written = file.write(reinterpret_cast<const char*>(data), length) == length;
            return written;
        });
    // Checked before the decode error, because after a failed write the decoder reports Stopped
    // rather than a fault in the archive.
    if (!written)
        return CommandStatus::WriteFailed;
    if (error != ArchiveError::None)
        return CommandStatus::ArchiveDamaged;
    return file.commit() ? CommandStatus::Ok : CommandStatus::WriteFailed;
}

CommandStatus extractFiles(const QString& archivePath, const QString& destination,
                           const QStringList& patterns, QString& output) {
    if (!files::exists(archivePath))
        return CommandStatus::ArchiveNotFound;
    const LoadedArchive archive = load(archivePath);
    // A file that exists but cannot be read also counts as not found.
    if (!archive.readable)
        return CommandStatus::ArchiveNotFound;
    // Tested before the general damage check, so an unsafe name reports BadMemberName rather than
    // ArchiveDamaged.
    if (archive.listing.error == ArchiveError::UnsafeName)
        return CommandStatus::BadMemberName;
    if (archive.listing.error != ArchiveError::None || archive.listing.members.empty())
        return CommandStatus::ArchiveDamaged;
    // Every member must have a usable file name before any file is written, so one bad name leaves
    // the destination untouched.
    if (!archive.extractable())
        return CommandStatus::BadMemberName;
    if (!files::isDirectory(destination))
        return CommandStatus::DestinationNotFound;
    for (const Member& member : archive.listing.members) {
        // Patterns match the full decoded name with its folders, but the file is written under the
        // last component alone. Two members whose names end alike therefore write the same file,
        // and the later one stays.
        if (member.isDirectory() || !wanted(displayName(member), patterns))
            continue;
        const QString name = *extractedName(member);
        const QString target = joinPath(destination, name);
        if (const CommandStatus status = extractMember(archive, member, target);
            status != CommandStatus::Ok)
            return status;
        // The time is set after the commit, on the file now in the target's place. If that file
        // cannot be opened, it keeps the time it was written.
        QFile written(platform::DriveMap::localPath(target));
        if (written.open(QIODevice::ReadWrite))
            written.setFileTime(modifiedTime(member), QFileDevice::FileModificationTime);
        output += QStringLiteral("Extracting %1\n").arg(name);
    }
    return CommandStatus::Ok;
}

} // namespace

// A quotation mark toggles quoting and is dropped, so ab"c d"e gives the single word abc de. A
// lone "" yields an empty word, because the mark counts as starting a word. Unquoted blanks end a
// word, and runs of them give no empty words.
QStringList splitCommandLine(const QString& commandLine) {
    QStringList words;
    QString word;
    bool quoted = false;
    bool inWord = false;
    for (const QChar c : commandLine) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            inWord = true;
        } else if (c.isSpace() && !quoted) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            word.append(c);
            inWord = true;
        }
    }
    if (inWord)
        words.append(word);
    return words;
}

int BuiltinArchiveLibrary::version() {
    return libraryVersion;
}

bool BuiltinArchiveLibrary::running() {
    return busy_ > 0;
}

bool BuiltinArchiveLibrary::checkArchive(const QString& archivePath, CheckMode mode) {
    const BusyScope busy(busy_);
    const LoadedArchive archive = load(archivePath);
    if (!archive.extractable())
        return false;
    // Headers mode stops at the listing and name checks of extractable(); Full also decodes every
    // member and compares CRCs.
    return mode != CheckMode::Full ||
           lha::checkArchive(bytesOf(archive.data),
                             static_cast<std::size_t>(archive.data.size())) == ArchiveError::None;
}

int BuiltinArchiveLibrary::execute(const QString& commandLine, QString& output) {
    const BusyScope busy(busy_);
    output.clear();
    QStringList words = splitCommandLine(commandLine);
    if (words.isEmpty())
        return static_cast<int>(CommandStatus::BadCommandLine);
    // The command letter is case-insensitive.
    const QString command = words.takeFirst().toLower();
    QStringList arguments;
    // Any switch other than -r, in either case, fails the whole line before anything runs. An
    // accepted -r changes nothing about "a" or "e".
    for (const QString& word : words) {
        if (!word.startsWith(QLatin1Char('-')))
            arguments.append(word);
        else if (word.compare(QLatin1String("-r"), Qt::CaseInsensitive) != 0)
            return static_cast<int>(CommandStatus::BadCommandLine);
    }
    CommandStatus status = CommandStatus::BadCommandLine;
    // "a" takes the archive and at least one source. "e" takes the archive, the destination and
    // optional wildcard patterns. Too few arguments or an unknown command stays BadCommandLine.
    if (command == QLatin1String("a") && arguments.size() >= 2)
        status = addFiles(arguments[0], arguments.mid(1), output);
    else if (command == QLatin1String("e") && arguments.size() >= 2)
        status = extractFiles(arguments[0], arguments[1], arguments.mid(2), output);
    return static_cast<int>(status);
}

std::unique_ptr<ArchiveFinder> BuiltinArchiveLibrary::openArchive(const QString& archivePath) {
    // The Finder takes over the loaded bytes, so later changes to the file do not affect its walk.
    LoadedArchive archive = load(archivePath);
    if (!archive.extractable())
        return nullptr;
    return std::make_unique<Finder>(std::move(archive));
}

ArchiveLibrary& archiveLibrary() {
    // A function-local static, created on first use and shared by every caller, so busy_ is a
    // single count for the whole program.
    static BuiltinArchiveLibrary library;
    return library;
}

} // namespace zelbor::lha
