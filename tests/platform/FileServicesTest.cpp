/*
 * Tests the drive map, which turns Windows-style paths into local paths under a temporary home,
 * and the file services built on it. Each test builds a TempHome, maps drive letters or a share
 * into it, then calls the services with Windows paths. Results are checked as resolved paths,
 * listings and FileError values, including removable-media states.
 */
#include "platform/FileServices.h"

#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::platform;

TEST(DriveMap, ResolvesDrivesSharesAndNativePathsWithoutRegardToCase) {
    test::TempHome home;
    const QString c = home.mapDrive(QLatin1Char('C'));
    test::writeFile(c + QStringLiteral("/ZTK3/UN/C30R_X.LDF"), "log");
    const QString share = home.makeFolder(QStringLiteral("server/share"));
    ASSERT_TRUE(DriveMap::mapShare(QStringLiteral("SRV"), QStringLiteral("ZTK3SVUN"), share));
    test::writeFile(share + QStringLiteral("/UN/a.csv"), "x");

    struct Case {
        QString windows;
        QString expected;
    };
    // Existing names match without regard to case: c30r_x.ldf finds C30R_X.LDF. A name that does
    // not exist yet keeps its own case, ".." and "." collapse, and a native path passes through
    // unchanged. Expected and actual are compared in canonical form.
    const Case cases[] = {
        {QStringLiteral("C:\\ztk3\\un\\c30r_x.ldf"), c + QStringLiteral("/ZTK3/UN/C30R_X.LDF")},
        {QStringLiteral("c:/ZTK3/UN/new.txt"), c + QStringLiteral("/ZTK3/UN/new.txt")},
        {QStringLiteral("C:\\ZTK3\\..\\ZTK3\\.\\UN"), c + QStringLiteral("/ZTK3/UN")},
        {QStringLiteral("C:\\"), c},
        {QStringLiteral("\\\\srv\\ztk3svun\\un\\A.CSV"), share + QStringLiteral("/UN/a.csv")},
        {QStringLiteral("/tmp/native.txt"), QStringLiteral("/tmp/native.txt")},
    };
    for (const Case& item : cases) {
        const ResolvedPath resolved = DriveMap::resolve(item.windows);
        EXPECT_EQ(resolved.error, FileError::None) << item.windows.toStdString();
        EXPECT_EQ(test::canonical(resolved.local), test::canonical(item.expected))
            << item.windows.toStdString();
    }
    // An unmapped drive letter or share resolves to DeviceUnavailable, not NotFound.
    EXPECT_EQ(DriveMap::resolve(QStringLiteral("Q:\\x")).error, FileError::DeviceUnavailable);
    EXPECT_EQ(DriveMap::resolve(QStringLiteral("\\\\nosuch\\share\\x")).error,
              FileError::DeviceUnavailable);
}

// The reverse mapping: a drive root gets a trailing backslash ("C:\\") and a folder does not. A
// path outside every mapped drive gives an empty string.
TEST(DriveMap, NativePathsOnAMappedDriveHaveAWindowsForm) {
    test::TempHome home;
    const QString c = home.mapDrive(QLatin1Char('C'));
    home.makeFolder(QStringLiteral("drives/c/ZTK3/UN"));
    EXPECT_EQ(DriveMap::windowsPath(c + QStringLiteral("/ZTK3/UN/list.csv")),
              QStringLiteral("C:\\ZTK3\\UN\\list.csv"));
    EXPECT_EQ(DriveMap::windowsPath(c + QStringLiteral("/ZTK3")), QStringLiteral("C:\\ZTK3"));
    EXPECT_EQ(DriveMap::windowsPath(c), QStringLiteral("C:\\"));
    EXPECT_EQ(DriveMap::windowsPath(home.path() + QStringLiteral("/elsewhere.csv")), QString());
}

// Mapped as D, A, C but listed as A, C, D. A drive mapped without a type is Fixed, and the
// unmapped lowercase 'z' reports None.
TEST(DriveMap, DrivesComeInLetterOrderWithTheirTypes) {
    test::TempHome home;
    home.mapDrive(QLatin1Char('D'));
    home.mapDrive(QLatin1Char('A'), QStringLiteral("removable"));
    home.mapDrive(QLatin1Char('C'));
    const QList<DriveInfo> drives = DriveMap::drives();
    ASSERT_EQ(drives.size(), 3);
    EXPECT_EQ(drives[0].letter, QLatin1Char('A'));
    EXPECT_EQ(drives[0].type, DriveType::Removable);
    EXPECT_EQ(drives[1].letter, QLatin1Char('C'));
    EXPECT_EQ(drives[2].type, DriveType::Fixed);
    EXPECT_EQ(DriveMap::drive(QLatin1Char('z')).type, DriveType::None);
}

// Patterns match without regard to case, and names come back sorted. "*.*" also matches "noext",
// giving 4 files, or 5 with the directory included. "?" matches exactly one character.
TEST(FileServices, ListsWithWildcardsLikeWindows) {
    test::TempHome home;
    const QString c = home.mapDrive(QLatin1Char('C'));
    for (const char* name : {"b.MDF", "a.mdf", "noext", "c.LDF"})
        test::writeFile(c + QStringLiteral("/db/") + QLatin1String(name), "x");
    QDir().mkpath(c + QStringLiteral("/db/sub.dir"));

    EXPECT_EQ(files::list(QStringLiteral("C:\\DB\\*.MDF")).names,
              (QStringList{QStringLiteral("a.mdf"), QStringLiteral("b.MDF")}));
    EXPECT_EQ(files::list(QStringLiteral("C:\\db\\*.*")).names.size(), 4);
    EXPECT_EQ(files::list(QStringLiteral("C:\\db\\*.*"), files::IncludeDirectories).names.size(),
              5);
    EXPECT_EQ(files::list(QStringLiteral("C:\\db\\*"), files::DirectoriesOnly).names,
              QStringList{QStringLiteral("sub.dir")});
    EXPECT_EQ(files::list(QStringLiteral("C:\\db\\?.ldf")).names,
              QStringList{QStringLiteral("c.LDF")});
    EXPECT_EQ(files::list(QStringLiteral("C:\\missing\\*.*")).error, FileError::NotFound);
    EXPECT_EQ(files::list(QStringLiteral("R:\\*.*")).error, FileError::DeviceUnavailable);
}

TEST(FileServices, CopyDeleteRenameAndReadOnly) {
    test::TempHome home;
    const QString c = home.mapDrive(QLatin1Char('C'));
    test::writeFile(c + QStringLiteral("/src.txt"), "new");
    test::writeFile(c + QStringLiteral("/dst.txt"), "old");

    // Without overwrite, an existing target gives AlreadyExists. A read-only target refuses both
    // overwrite and removal and keeps its "old" content.
    EXPECT_EQ(files::copyFile(QStringLiteral("C:\\SRC.TXT"), QStringLiteral("C:\\dst.txt"), false),
              FileError::AlreadyExists);
    EXPECT_EQ(files::setReadOnly(QStringLiteral("C:\\dst.txt"), true), FileError::None);
    EXPECT_EQ(files::isReadOnly(QStringLiteral("C:\\dst.txt")), true);
    EXPECT_EQ(files::copyFile(QStringLiteral("C:\\src.txt"), QStringLiteral("C:\\dst.txt"), true),
              FileError::AccessDenied);
    EXPECT_EQ(files::removeFile(QStringLiteral("C:\\dst.txt")), FileError::AccessDenied);
    EXPECT_EQ(test::readFile(c + QStringLiteral("/dst.txt")), QByteArray("old"));

    EXPECT_EQ(files::setReadOnly(QStringLiteral("C:\\dst.txt"), false), FileError::None);
    EXPECT_EQ(files::copyFile(QStringLiteral("C:\\src.txt"), QStringLiteral("C:\\dst.txt"), true),
              FileError::None);
    EXPECT_EQ(test::readFile(c + QStringLiteral("/dst.txt")), QByteArray("new"));
    // A missing source and a missing target folder both give NotFound. A second removal of the
    // same file gives NotFound as well.
    EXPECT_EQ(files::copyFile(QStringLiteral("C:\\none.txt"), QStringLiteral("C:\\x.txt"), true),
              FileError::NotFound);
    EXPECT_EQ(files::copyFile(QStringLiteral("C:\\src.txt"), QStringLiteral("C:\\no\\x.txt"), true),
              FileError::NotFound);

    EXPECT_EQ(files::renameFile(QStringLiteral("C:\\dst.txt"), QStringLiteral("C:\\moved.txt")),
              FileError::None);
    EXPECT_TRUE(files::isFile(QStringLiteral("C:\\MOVED.TXT")));
    EXPECT_EQ(files::removeFile(QStringLiteral("C:\\moved.txt")), FileError::None);
    EXPECT_EQ(files::removeFile(QStringLiteral("C:\\moved.txt")), FileError::NotFound);
    EXPECT_TRUE(files::lastModified(QStringLiteral("C:\\src.txt")).has_value());
    EXPECT_FALSE(files::lastModified(QStringLiteral("C:\\gone.txt")).has_value());
}

// The flag values and results below show setDriveFlags taking write protection, not-ready and the
// free space, in that order.
TEST(FileServices, RemovableMediaStatesAndFreeSpace) {
    test::TempHome home;
    const QString a = home.mapDrive(QLatin1Char('A'), QStringLiteral("removable"));
    home.mapDrive(QLatin1Char('C'));
    test::writeFile(home.path() + QStringLiteral("/drives/c/f.bin"), QByteArray(2000, 'x'));

    ASSERT_TRUE(DriveMap::setDriveFlags(QLatin1Char('A'), true, false, 1000));
    EXPECT_EQ(files::freeSpace(QStringLiteral("A:\\")), 1000);
    // Write protection is reported before the space check.
    EXPECT_EQ(files::copyFile(QStringLiteral("C:\\f.bin"), QStringLiteral("A:\\f.bin"), true),
              FileError::WriteProtected);

    ASSERT_TRUE(DriveMap::setDriveFlags(QLatin1Char('A'), false, false, 1000));
    // The 2000-byte file does not fit in the 1000 bytes free, which is reported as Other.
    EXPECT_EQ(files::copyFile(QStringLiteral("C:\\f.bin"), QStringLiteral("A:\\f.bin"), true),
              FileError::Other);

    ASSERT_TRUE(DriveMap::setDriveFlags(QLatin1Char('A'), false, true, std::nullopt));
    EXPECT_EQ(files::list(QStringLiteral("A:\\*.*")).error, FileError::DiskNotReady);

    ASSERT_TRUE(DriveMap::setDriveFlags(QLatin1Char('A'), false, false, std::nullopt));
    QDir(a).removeRecursively(); // the medium is taken out
    // With the medium's folder removed, the drive reports DeviceUnavailable rather than
    // DiskNotReady.
    EXPECT_EQ(files::list(QStringLiteral("A:\\*.*")).error, FileError::DeviceUnavailable);
    FileError error = FileError::None;
    EXPECT_TRUE(files::freeSpace(QStringLiteral("C:\\"), &error).value_or(0) > 0);
    EXPECT_EQ(error, FileError::None);
}
