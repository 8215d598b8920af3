/*
 * Drives the LHA archive library through its command interface, where "a -r archive source" adds a
 * member and "e archive destination" extracts, together with checkArchive, the findFirst/findNext
 * finder returned by openArchive, and running. TempHome gives each test a private home, maps drive
 * letters to folders and provides file helpers. The tests add and replace members with non-ASCII
 * names and check the status code of each bad command. They also check that extraction stays
 * inside its destination and replaces links there, that checks and listings refuse what extraction
 * refuses, that memory stays bounded and free space is checked, and that installed peer archivers
 * can read what we write and we can read what jlha writes.
 */
#include "TempHome.h"
#include "platform/Cp932.h"
#include "platform/DriveMap.h"
#include "platform/lha/Archive.h"
#include "platform/lha/ArchiveLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::lha;

namespace {

// The non-ASCII characters make names pass through CP932 conversion in headers and on disk.
const QString japaneseName = QStringLiteral("C30R_RIBC変換マスター.MDF");

// Returns the status code execute reports; the output text is discarded, and 0 counts as success
// in these tests.
int run(const QString& commandLine) {
    QString output;
    return archiveLibrary().execute(commandLine, output);
}

// Wraps the path in double quotes so the command line keeps it as one argument even if it contains
// spaces.
QString quoted(const QString& path) {
    return QLatin1Char('"') + path + QLatin1Char('"');
}

// The fixed seed makes the same text each call, so a later call can serve as the expected content.
// Digits mixed with Japanese text give data that compresses and holds multi-byte characters.
QByteArray sampleData(qsizetype size) {
    QRandomGenerator generator(7);
    QByteArray data;
    while (data.size() < size)
        data += QByteArray::number(generator.bounded(1000)) + "番地の鉄筋コンクリート\r\n";
    return data.left(size);
}

// The members of `files` packed with our library into folder/ours.lzh.
QString packWithOurs(const QString& folder, const QMap<QString, QByteArray>& files) {
    // Each file is written under src/ and added by its own "a -r" call to the same archive, so the
    // first call creates the archive and later calls add to it.
    const QString archive = folder + QStringLiteral("/ours.lzh");
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString source = folder + QStringLiteral("/src/") + it.key();
        test::writeFile(source, it.value());
        EXPECT_EQ(
            run(QStringLiteral("a -r ") + quoted(archive) + QLatin1Char(' ') + quoted(source)), 0);
    }
    return archive;
}

// Runs a peer program; false when it is not installed.
bool runPeer(const QString& program, const QStringList& arguments, const QString& folder) {
    // Returning false lets callers skip a peer instead of failing when it is absent.
    if (QStandardPaths::findExecutable(program).isEmpty())
        return false;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A fixed UTF-8 locale makes the peer read its arguments and write names the same way on every
    // machine.
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    // Allows the peer up to 120 seconds before the test fails.
    EXPECT_TRUE(process.waitForFinished(120000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0)
        << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return true;
}

// The contents of the file of the folder whose name is exactly these bytes. The file is removed
// afterwards, since Qt cannot name it to clean up.
QByteArray takeFileNamedByBytes(const QString& folder, const QByteArray& name) {
    // The folder is converted to UTF-8, but the name is appended as raw bytes, so a name that is
    // not valid UTF-8 can still be opened.
    const std::filesystem::path path =
        std::filesystem::path(folder.toStdString()) / name.toStdString();
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ADD_FAILURE() << "no file named " << name.toStdString() << " in " << folder.toStdString();
        return {};
    }
    const std::string contents{std::istreambuf_iterator<char>(file), {}};
    file.close();
    std::filesystem::remove(path);
    return QByteArray::fromStdString(contents);
}

} // namespace

TEST(LhaLibrary, AddsReplacesExtractsAndFindsMembers) {
    test::TempHome home;
    const QString c = home.mapDrive(QLatin1Char('C'));
    test::writeFile(c + QStringLiteral("/TEMP/") + japaneseName, sampleData(50000));
    test::writeFile(c + QStringLiteral("/TEMP/C30R_RIBC変換マスター.LDF"), QByteArray(30000, '\0'));
    const QString archive = QStringLiteral("C:\\TEMP\\C30R_RIBC変換マスター.lzh");
    EXPECT_EQ(run(QStringLiteral("a -r \"C:\\TEMP\\C30R_RIBC変換マスター.lzh\" "
                                 "\"C:\\TEMP\\C30R_RIBC変換マスター.MDF\"")),
              0);
    EXPECT_EQ(run(QStringLiteral("a -r \"C:\\TEMP\\C30R_RIBC変換マスター.lzh\" "
                                 "\"C:\\TEMP\\C30R_RIBC変換マスター.LDF\"")),
              0);
    // Adding a file again replaces its member.
    test::writeFile(c + QStringLiteral("/TEMP/") + japaneseName, sampleData(60000));
    EXPECT_EQ(run(QStringLiteral("a -r \"C:\\TEMP\\C30R_RIBC変換マスター.lzh\" "
                                 "\"C:\\TEMP\\C30R_RIBC変換マスター.MDF\"")),
              0);
    EXPECT_TRUE(archiveLibrary().checkArchive(archive, CheckMode::Full));

    const auto finder = archiveLibrary().openArchive(archive);
    ASSERT_TRUE(finder);
    // The expected list puts the LDF first, so the member added again is expected after the one
    // left untouched.
    QStringList all;
    for (auto member = finder->findFirst(QStringLiteral("*.*")); member;
         member = finder->findNext())
        all.append(platform::cp932::decode(member->fileName));
    EXPECT_EQ(all, (QStringList{QStringLiteral("C30R_RIBC変換マスター.LDF"), japaneseName}));
    // The lower-case pattern must find the .MDF member, so pattern matching is expected to ignore
    // case.
    const auto mdf = finder->findFirst(QStringLiteral("*.mdf"));
    ASSERT_TRUE(mdf);
    EXPECT_EQ(mdf->originalSize, 60000);
    EXPECT_EQ(mdf->method, QStringLiteral("-lh5-"));

    const QString out = home.makeFolder(QStringLiteral("out"));
    {
        // The block closes the file before the member is added again, so the new modification time
        // is in place when it is read.
        QFile touched(c + QStringLiteral("/TEMP/") + japaneseName);
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
        touched.setFileTime(QDateTime(QDate(2003, 4, 15), QTime(9, 30)),
                            QFileDevice::FileModificationTime);
    }
    EXPECT_EQ(run(QStringLiteral("a -r \"C:\\TEMP\\C30R_RIBC変換マスター.lzh\" "
                                 "\"C:\\TEMP\\C30R_RIBC変換マスター.MDF\"")),
              0);
    // The destination is given with a trailing slash and must still be taken as a folder.
    EXPECT_EQ(run(QStringLiteral("e ") + quoted(archive) + QLatin1Char(' ') +
                  quoted(out + QLatin1Char('/'))),
              0);
    EXPECT_EQ(test::readFile(out + QLatin1Char('/') + japaneseName), sampleData(60000));
    EXPECT_EQ(test::readFile(out + QStringLiteral("/C30R_RIBC変換マスター.LDF")),
              QByteArray(30000, '\0'));
    EXPECT_EQ(QFileInfo(out + QLatin1Char('/') + japaneseName).lastModified(),
              QDateTime(QDate(2003, 4, 15), QTime(9, 30)));
}

// Each command line must yield its CommandStatus as the integer run returns. Adding into a file
// that is not an archive must report ArchiveDamaged rather than replace it, and extracting into a
// missing folder must report DestinationNotFound.
TEST(LhaLibrary, RefusesBadCommandsAndArchives) {
    test::TempHome home;
    const QString folder = home.makeFolder(QStringLiteral("work"));
    test::writeFile(folder + QStringLiteral("/not.lzh"), "this is not an archive");
    struct Case {
        QString commandLine;
        CommandStatus expected;
    };
    const Case cases[] = {
        {QString(), CommandStatus::BadCommandLine},
        {QStringLiteral("x a.lzh b"), CommandStatus::BadCommandLine},
        {QStringLiteral("a -z a.lzh b"), CommandStatus::BadCommandLine},
        {QStringLiteral("a ") + folder + QStringLiteral("/new.lzh ") + folder +
             QStringLiteral("/missing"),
         CommandStatus::SourceNotFound},
        {QStringLiteral("e ") + folder + QStringLiteral("/missing.lzh ") + folder,
         CommandStatus::ArchiveNotFound},
        {QStringLiteral("e ") + folder + QStringLiteral("/not.lzh ") + folder,
         CommandStatus::ArchiveDamaged},
        {QStringLiteral("a ") + folder + QStringLiteral("/not.lzh ") + folder +
             QStringLiteral("/not.lzh"),
         CommandStatus::ArchiveDamaged},
        {QStringLiteral("e ") + test::fixturePath(QStringLiteral("lha/lh0-level1.lzh")) +
             QLatin1Char(' ') + folder + QStringLiteral("/nosuchfolder"),
         CommandStatus::DestinationNotFound},
    };
    for (const Case& item : cases)
        EXPECT_EQ(run(item.commandLine), static_cast<int>(item.expected))
            << item.commandLine.toStdString();
    EXPECT_FALSE(
        archiveLibrary().checkArchive(folder + QStringLiteral("/not.lzh"), CheckMode::Full));
    EXPECT_FALSE(archiveLibrary().openArchive(folder + QStringLiteral("/not.lzh")));
    // No command is expected to be left in progress once every call has returned.
    EXPECT_FALSE(archiveLibrary().running());
}

TEST(LhaLibrary, ExtractionNeverWritesOutsideItsDestination) {
    test::TempHome home;
    const QString folder = home.makeFolder(QStringLiteral("work/deep/dest"));
    // A level-0 member named "..\x.txt": written by hand, since no archiver of ours makes one.
    QByteArray header;
    const QByteArray name = "..\\x.txt";
    // The first two bytes are placeholders for the header size and checksum, which are filled in
    // once the rest of the header is complete.
    header += char(0);
    header += char(0);
    header += "-lh0-";
    // The fixed fields between the method and the name length are written as one 14-byte block.
    header += QByteArray("\x01\0\0\0\x01\0\0\0\0\0\0\0\x20\0", 14);
    header += char(name.size());
    header += name;
    header += QByteArray("\0\0", 2); // CRC of "x" is not checked before the name is refused
    // The size byte counts the header without its first two bytes.
    header[0] = char(header.size() - 2);
    // The checksum is the low 8 bits of the sum of every header byte from offset 2 on. For
    // example, a sum of 0x1A3 stores 0xA3. A correct checksum ensures the refusal comes from the
    // name check, not from header damage.
    unsigned sum = 0;
    for (qsizetype i = 2; i < header.size(); ++i)
        sum += static_cast<unsigned char>(header[i]);
    header[1] = char(sum & 0xFF);
    // The archive sits one folder above the destination. It holds the single data byte "x"
    // followed by the zero end mark.
    test::writeFile(folder + QStringLiteral("/../evil.lzh"), header + "x" + QByteArray(1, '\0'));
    EXPECT_EQ(run(QStringLiteral("e ") + folder + QStringLiteral("/../evil.lzh ") + folder),
              static_cast<int>(CommandStatus::BadMemberName));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/../x.txt")));
    // A refused name must leave nothing behind, neither in the folder above nor in the
    // destination.
    EXPECT_TRUE(QDir(folder).isEmpty());
}

// a.txt is a link to an existing file outside the destination, and b.txt is a link whose target
// does not exist. After extraction both must be regular files holding the member data, the outside
// file must be unchanged, and the dangling target must not have been created.
TEST(LhaLibrary, ExtractionReplacesLinksInItsDestinationInsteadOfWritingThroughThem) {
    test::TempHome home;
    const QString outside = home.makeFolder(QStringLiteral("outside"));
    const QString folder = home.makeFolder(QStringLiteral("dest"));
    test::writeFile(outside + QStringLiteral("/kept.txt"), "not yours");
    ASSERT_TRUE(
        QFile::link(outside + QStringLiteral("/kept.txt"), folder + QStringLiteral("/a.txt")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/made.txt"),
                            folder + QStringLiteral("/b.txt"))); // dangling
    const QString archive = packWithOurs(
        home.makeFolder(QStringLiteral("packed")),
        {{QStringLiteral("a.txt"), "member a"}, {QStringLiteral("b.txt"), "member b"}});

    EXPECT_EQ(run(QStringLiteral("e ") + quoted(archive) + QLatin1Char(' ') + quoted(folder)), 0);
    EXPECT_EQ(test::readFile(outside + QStringLiteral("/kept.txt")), "not yours");
    EXPECT_FALSE(QFileInfo::exists(outside + QStringLiteral("/made.txt")));
    for (const char* name : {"a.txt", "b.txt"}) {
        const QFileInfo extracted(folder + QLatin1Char('/') + QLatin1String(name));
        EXPECT_FALSE(extracted.isSymLink()) << name;
        EXPECT_EQ(test::readFile(extracted.filePath()),
                  QByteArray("member ") + QByteArray(name).left(1));
    }
}

TEST(LhaLibrary, CheckAndListingRefuseWhatExtractionRefuses) {
    test::TempHome home;
    const QString folder = home.makeFolder(QStringLiteral("work"));
    const QString out = home.makeFolder(QStringLiteral("out"));
    // Builds one member with time value 0 and the single byte "x", then appends the zero end mark.
    const auto archiveOf = [](const std::string& name) {
        const QByteArray data = "x";
        std::vector<std::uint8_t> bytes =
            buildMember({name, 0, reinterpret_cast<const std::uint8_t*>(data.constData()), 1});
        bytes.push_back(0);
        return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<qsizetype>(bytes.size()));
    };
    struct Case {
        const char* what;
        QByteArray archive;
    };
    const Case cases[] = {
        {"a member named \".\"", archiveOf(".")},
        {"a member named by its folder alone", archiveOf("MST\\")},
        {"a 300-byte name", archiveOf(std::string(300, 'a'))},
        {"an empty file", QByteArray()},
        {"only the end mark", QByteArray(1, '\0')},
    };
    for (const Case& c : cases) {
        // Tags every failure in this iteration with the case description.
        SCOPED_TRACE(c.what);
        const QString archive = folder + QStringLiteral("/bad.lzh");
        test::writeFile(archive, c.archive);
        EXPECT_NE(run(QStringLiteral("e ") + quoted(archive) + QLatin1Char(' ') + quoted(out)), 0);
        EXPECT_FALSE(archiveLibrary().checkArchive(archive, CheckMode::Full));
        EXPECT_FALSE(archiveLibrary().checkArchive(archive, CheckMode::Headers));
        EXPECT_FALSE(archiveLibrary().openArchive(archive));
    }
    // No refused case may have written anything into the output folder.
    EXPECT_TRUE(QDir(out).isEmpty());
    test::writeFile(folder + QStringLiteral("/good.lzh"), archiveOf(std::string(255, 'a')));
    EXPECT_TRUE(
        archiveLibrary().checkArchive(folder + QStringLiteral("/good.lzh"), CheckMode::Full));
}

namespace {

// The largest resident size of this process since the last reset (Linux keeps it per process).
qint64 peakResidentKilobytes() {
    // VmHWM is read from the status file in kilobytes; -1 means the file or the line could not be
    // read.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// On Linux, writing "5" to clear_refs resets the peak to the current resident size, so later
// readings show growth from this point. Returns false where the file cannot be written.
bool resetPeakResident() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

} // namespace

// 96 MiB of zeros must pack to under 1 MiB, and extracting it must raise the peak resident size by
// less than 32 MiB, so the member must be written out in pieces rather than held in memory.
TEST(LhaLibrary, MembersAreExtractedInBoundedMemoryAndOnlyWhereThereIsRoom) {
    test::TempHome home;
    const QString folder = home.makeFolder(QStringLiteral("work"));
    // 96 << 20 is 100663296 bytes.
    constexpr qsizetype bombSize = qsizetype{96} << 20;
    QString archive;
    {
        // The scope frees the 96 MiB buffer and the source file is deleted before the peak is
        // reset, so neither counts toward the measurement.
        const QByteArray zeros(bombSize, '\0');
        archive = packWithOurs(folder, {{QStringLiteral("zeros.bin"), zeros}});
        QFile::remove(folder + QStringLiteral("/src/zeros.bin"));
    }
    ASSERT_LT(QFileInfo(archive).size(), 1 << 20);
    const QString out = home.makeFolder(QStringLiteral("out"));
    if (!resetPeakResident())
        GTEST_SKIP() << "the peak resident size cannot be reset here";
    const qint64 before = peakResidentKilobytes();
    EXPECT_EQ(run(QStringLiteral("e ") + quoted(archive) + QLatin1Char(' ') + quoted(out)), 0);
    EXPECT_LT(peakResidentKilobytes() - before, 32 * 1024);
    EXPECT_EQ(QFileInfo(out + QStringLiteral("/zeros.bin")).size(), bombSize);
    QFile::remove(out + QStringLiteral("/zeros.bin"));

    const QString small = home.mapDrive(QLatin1Char('E'));
    // The last argument gives E: one byte less room than the member needs. Extraction must then
    // return NotEnoughSpace and leave the mapped folder empty.
    platform::DriveMap::setDriveFlags(QLatin1Char('E'), false, false, bombSize - 1);
    EXPECT_EQ(run(QStringLiteral("e ") + quoted(archive) + QStringLiteral(" \"E:\\\"")),
              static_cast<int>(CommandStatus::NotEnoughSpace));
    EXPECT_TRUE(QDir(small).isEmpty());
}

TEST(LhaPeers, ArchivesWeWriteExtractWithLhasaBsdtarAndJlha) {
    test::TempHome home;
    const QString folder = home.makeFolder(QStringLiteral("peers"));
    // The set covers a long compressible text, a block of zeros, incompressible random bytes and
    // an empty file. The random bytes come from a fixed seed so they are the same each run.
    const QMap<QString, QByteArray> files{
        {japaneseName, sampleData(300000)},
        {QStringLiteral("C30R_RIBC変換マスター.LDF"), QByteArray(65536, '\0')},
        {QStringLiteral("random.bin"),
         [] {
             QByteArray data(20000, Qt::Uninitialized);
             QRandomGenerator generator(3);
             for (char& c : data)
                 c = static_cast<char>(generator.bounded(256));
             return data;
         }()},
        {QStringLiteral("empty.txt"), QByteArray()},
    };
    const QString archive = packWithOurs(folder, files);
    bool ranAny = false;

    const QString lhasaOut = home.makeFolder(QStringLiteral("peers/lhasa"));
    // The xw= argument names lhasa's output folder.
    if (runPeer(QStringLiteral("lhasa"), {QStringLiteral("xw=") + lhasaOut, archive}, folder)) {
        ranAny = true;
        // lhasa keeps the CP932 bytes of the name.
        for (auto it = files.begin(); it != files.end(); ++it)
            EXPECT_EQ(takeFileNamedByBytes(lhasaOut, platform::cp932::encode(it.key())),
                      it.value());
    }
    const QString bsdtarOut = home.makeFolder(QStringLiteral("peers/bsdtar"));
    // hdrcharset=CP932 makes bsdtar convert the names, so they come out matching the Unicode keys.
    if (runPeer(QStringLiteral("bsdtar"),
                {QStringLiteral("-x"), QStringLiteral("--options"),
                 QStringLiteral("hdrcharset=CP932"), QStringLiteral("-f"), archive,
                 QStringLiteral("-C"), bsdtarOut},
                folder)) {
        ranAny = true;
        for (auto it = files.begin(); it != files.end(); ++it)
            EXPECT_EQ(test::readFile(bsdtarOut + QLatin1Char('/') + it.key()), it.value())
                << it.key().toStdString();
    }
    const QString jlhaOut = home.makeFolder(QStringLiteral("peers/jlha"));
    // jlha is run with its output folder as the working directory and writes the members there.
    if (runPeer(QStringLiteral("jlha"), {QStringLiteral("xy"), archive}, jlhaOut)) {
        ranAny = true;
        for (auto it = files.begin(); it != files.end(); ++it)
            EXPECT_EQ(test::readFile(jlhaOut + QLatin1Char('/') + it.key()), it.value())
                << it.key().toStdString();
    }
    // The test is skipped only when no peer ran. Each peer that is installed must extract every
    // file exactly.
    if (!ranAny)
        GTEST_SKIP() << "none of lhasa, bsdtar, jlha is installed";
}

TEST(LhaPeers, ReadsWhatJlhaPacksWithEveryMethod) {
    test::TempHome home;
    const QString folder = home.makeFolder(QStringLiteral("jlha"));
    const QByteArray data =
        test::readFile(test::fixturePath(QStringLiteral("lha/originals/sample.db")));
    test::writeFile(folder + QStringLiteral("/sample.db"), data);
    // Each option string makes jlha pack the same file in a different way. Our library must pass a
    // full check of each result and extract the original bytes.
    for (const char* options : {"ao5", "ao6", "ao7", "a0o6", "a1o7"}) {
        const QString archive = folder + QStringLiteral("/%1.lzh").arg(QLatin1String(options));
        // The first missing jlha skips the whole test, because all the remaining cases need it
        // too.
        if (!runPeer(QStringLiteral("jlha"),
                     {QLatin1String(options), archive, QStringLiteral("sample.db")}, folder))
            GTEST_SKIP() << "jlha is not installed";
        const QString out = home.makeFolder(QStringLiteral("jlha/out-") + QLatin1String(options));
        EXPECT_TRUE(archiveLibrary().checkArchive(archive, CheckMode::Full)) << options;
        EXPECT_EQ(run(QStringLiteral("e ") + quoted(archive) + QLatin1Char(' ') + quoted(out)), 0)
            << options;
        EXPECT_EQ(test::readFile(out + QStringLiteral("/sample.db")), data) << options;
    }
}
