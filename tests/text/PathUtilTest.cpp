/*
 * Tests the path helpers on Windows-style names. SplitPath is checked case by case for the drive
 * letter without its colon, the folder, the base name and the extension without its dot.
 * FolderOfPathExists and FileExists are checked against a drive letter that TempHome maps to a
 * temporary folder, plus an unreadable removable drive.
 */
#include "text/PathUtil.h"

#include "TempHome.h"
#include "platform/DriveMap.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::text;

TEST(PathUtil, SplitPathIntoDriveFolderBaseAndExtension) {
    struct Case {
        QString path;
        PathParts parts;
    };
    // A UNC path has no drive, and its folder loses the leading backslashes. A dot in a folder
    // name is not an extension, and only the last dot of a name splits it. Forward slashes are
    // kept as typed.
    const Case cases[] = {
        {QStringLiteral("list"), {QString(), QString(), QStringLiteral("list"), QString()}},
        {QStringLiteral("\\\\srv\\share\\a.csv"),
         {QString(), QStringLiteral("srv\\share"), QStringLiteral("a"), QStringLiteral("csv")}},
        {QStringLiteral("C:\\dir.old\\list"),
         {QStringLiteral("C"), QStringLiteral("\\dir.old"), QStringLiteral("list"), QString()}},
        {QStringLiteral("C:\\out\\a.csv"),
         {QStringLiteral("C"), QStringLiteral("\\out"), QStringLiteral("a"),
          QStringLiteral("csv")}},
        {QStringLiteral("C:a.b.csv"),
         {QStringLiteral("C"), QString(), QStringLiteral("a.b"), QStringLiteral("csv")}},
        {QStringLiteral("out/sub/x.XLS"),
         {QString(), QStringLiteral("out/sub"), QStringLiteral("x"), QStringLiteral("XLS")}},
    };
    for (const Case& c : cases) {
        const PathParts parts = SplitPath(c.path);
        EXPECT_EQ(parts.drive, c.parts.drive) << c.path.toStdString();
        EXPECT_EQ(parts.folder, c.parts.folder) << c.path.toStdString();
        EXPECT_EQ(parts.baseName, c.parts.baseName) << c.path.toStdString();
        EXPECT_EQ(parts.extension, c.parts.extension) << c.path.toStdString();
    }
}

TEST(PathUtil, FolderOfPathExistsAndFileExists) {
    test::TempHome home;
    const QString c = home.mapDrive(QLatin1Char('C'));
    test::writeFile(c + QStringLiteral("/out/a.csv"), "x");
    QDir().mkpath(c + QStringLiteral("/out/sub.dir"));

    // Folder names match regardless of case.
    EXPECT_TRUE(FolderOfPathExists(QStringLiteral("C:\\OUT\\new.csv")));
    EXPECT_FALSE(FolderOfPathExists(QStringLiteral("C:\\nothere\\new.csv")));
    // The folder exists, but a path without an extension is still refused, so this check also
    // requires a file extension.
    EXPECT_FALSE(FolderOfPathExists(QStringLiteral("C:\\out\\noext")));
    // A bare name has no folder to check, so it counts as not existing.
    EXPECT_FALSE(FolderOfPathExists(QStringLiteral("a.csv")));
    // Host paths work as well as drive-letter paths.
    EXPECT_TRUE(FolderOfPathExists(c + QStringLiteral("/out/new.csv")));
    EXPECT_FALSE(FolderOfPathExists(c + QStringLiteral("/nothere/new.csv")));

    // Preset to 9 so the checks below can show that FileExists always writes the state.
    int state = 9;
    EXPECT_TRUE(FileExists(QStringLiteral("C:\\out\\A.CSV"), state));
    EXPECT_EQ(state, 0);
    // A folder is not a file, yet it still counts as a readable drive, so the state is 0.
    EXPECT_FALSE(FileExists(QStringLiteral("C:\\out\\sub.dir"), state));
    EXPECT_EQ(state, 0);
    // A wildcard counts as existing when some file matches it, here a.csv.
    EXPECT_TRUE(FileExists(QStringLiteral("C:\\out\\*.csv"), state));

    home.mapDrive(QLatin1Char('A'), QStringLiteral("removable"));
    QDir(home.path() + QStringLiteral("/drives/a")).removeRecursively();
    // An unreadable drive returns false and sets the state to 1, which tells it apart from a plain
    // missing file.
    EXPECT_FALSE(FileExists(QStringLiteral("A:\\x.501"), state));
    EXPECT_EQ(state, 1);
}
