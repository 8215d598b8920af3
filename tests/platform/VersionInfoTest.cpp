/*
 * Tests reading a version record out of a program file on the mapped drive C, named in another
 * case: versionInfoSize finds the record's size, versionInfo reads that many bytes, and
 * fixedFileVersion takes the fixed version out of them. The cases hold the record alone, inside
 * other bytes after a program header, with one byte zeroed, or not at all; a missing file gives
 * size 0 and no data.
 */
#include "platform/VersionInfo.h"

#include "TempHome.h"
#include "platform/DriveMap.h"

#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::platform;

TEST(VersionInfo, FoundInsideAProgramFileAndReadAsTheHostReadsIt) {
    test::TempHome home;
    const QString folder = home.mapDrive(QLatin1Char('C'));
    const QByteArray info = makeVersionInfo(4, 2, 17, 3);
    // The record sits at an odd place among other bytes, as in a program's resources.
    QByteArray withoutValue = info;
    // With this byte zeroed the record keeps its size of 92 but yields no fixed version, as the
    // "no value" case expects.
    withoutValue[2] = 0;
    struct Case {
        const char* name;
        QByteArray contents;
        quint32 size;
        std::optional<int> minor;
    };
    const Case cases[] = {
        {"alone", info, quint32(info.size()), 2},
        {"inside", QByteArray("MZ\x90\0", 4) + QByteArray(1001, 'x') + info + "tail", 92, 2},
        {"no value", withoutValue, 92, std::nullopt},
        {"none", QByteArray("MZ plain program"), 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(folder + QStringLiteral("/PROG.EXE"), c.contents);
        const QString path = QStringLiteral("C:\\prog.exe");
        EXPECT_EQ(versionInfoSize(path), c.size);
        const auto read = versionInfo(path, versionInfoSize(path));
        // Data comes back exactly when a size was found.
        ASSERT_EQ(read.has_value(), c.size > 0);
        const auto version = read ? fixedFileVersion(*read) : std::nullopt;
        EXPECT_EQ(version ? std::optional<int>(version->minor()) : std::nullopt, c.minor);
        if (version) {
            // Major and minor share one 32-bit word as high and low halves: 4 and 2 give
            // 0x00040002, and 17 and 3 give 0x00110003.
            EXPECT_EQ(version->fileVersionMS, 0x00040002u);
            EXPECT_EQ(version->fileVersionLS, 0x00110003u);
        }
    }
    EXPECT_EQ(versionInfoSize(QStringLiteral("C:\\missing.exe")), 0u);
    EXPECT_FALSE(versionInfo(QStringLiteral("C:\\missing.exe"), 92).has_value());
    // A buffer shorter than the record holds no fixed record.
    EXPECT_FALSE(fixedFileVersion(info.left(60)).has_value());
}
