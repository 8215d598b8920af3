#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

// The archive library the archive helpers call: version, busy check, archive check, the commands
// "a" (add files, replacing members of the same name) and "e" (extract without folders), and the
// find-first / find-next walk over the members. ArchiveLibrary is the interface, so tests can put
// a library in its place that fails; BuiltinArchiveLibrary is our own LHA codec behind it.
namespace zelbor::lha {

// Thrown when a call cannot be made at all (the library is missing or broken), as opposed to a
// call that reports a failure through its result.
struct LibraryCallError {
    int number = 0;
    QString source;
    QString description;
};

struct MemberInfo {
    QByteArray fileName; // as stored: CP932 bytes, folders separated by '\'
    QString method;      // "-lh5-"
    qint64 originalSize = 0;
    qint64 packedSize = 0;
    quint16 crc = 0;
    QDateTime modified;
};

class ArchiveFinder {
public:
    virtual ~ArchiveFinder() = default;
    // The first member whose name matches the wildcard ("*.MDF"), without regard to case.
    virtual std::optional<MemberInfo> findFirst(const QString& wildcard) = 0;
    virtual std::optional<MemberInfo> findNext() = 0;
};

enum class CheckMode {
    Headers = 1, // every header and its checksums
    Full = 2,    // also every member decoded and its CRC compared
};

// What execute() gives back; 0 is success.
enum class CommandStatus {
    Ok = 0,
    BadCommandLine = 1,
    ArchiveNotFound = 2,
    ArchiveDamaged = 3,
    SourceNotFound = 4,
    BadMemberName = 5, // unsafe in an archive, or not representable in CP932 when adding
    WriteFailed = 6,
    DestinationNotFound = 7,
    NotEnoughSpace = 8, // the destination's drive cannot take a member's size
};

class ArchiveLibrary {
public:
    virtual ~ArchiveLibrary() = default;

    virtual int version() = 0;
    // True while a command of this library is under way.
    virtual bool running() = 0;
    virtual bool checkArchive(const QString& archivePath, CheckMode mode) = 0;
    // Runs a command line such as  a -r "C:\TEMP\X.lzh" "C:\TEMP\X.MDF"  or
    // e "C:\TEMP\X.lzh" "C:\TEMP\"; the result is a CommandStatus, `output` a short log.
    virtual int execute(const QString& commandLine, QString& output) = 0;
    // Null when the archive cannot be read or is damaged.
    virtual std::unique_ptr<ArchiveFinder> openArchive(const QString& archivePath) = 0;
};

class BuiltinArchiveLibrary : public ArchiveLibrary {
public:
    int version() override;
    bool running() override;
    bool checkArchive(const QString& archivePath, CheckMode mode) override;
    int execute(const QString& commandLine, QString& output) override;
    std::unique_ptr<ArchiveFinder> openArchive(const QString& archivePath) override;

private:
    int busy_ = 0;
};

// The library the program uses.
ArchiveLibrary& archiveLibrary();

// Splits a command line into words; double quotation marks group words with blanks.
QStringList splitCommandLine(const QString& commandLine);

} // namespace zelbor::lha
