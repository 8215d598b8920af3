/*
 * Tests two settings stores inside a temporary home: SettingsStore, which keeps values by
 * application, section and key, and the ReadPrivateProfileString and WritePrivateProfileString
 * pair, which read and change one INI file named by a drive path. The first test shows defaults
 * before any write, lookups that ignore case, keys listed in the order they were written, and
 * sections deleted one at a time. The second shows that a write changes only its one line of a
 * CP932 file and that an unknown section is added at its end.
 */
#include "TempHome.h"
#include "platform/Cp932.h"
#include "platform/IniFile.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::platform;

TEST(SettingsStore, ValuesByApplicationSectionAndKeyInStoredOrder) {
    test::TempHome home;
    const QString app = QStringLiteral("ZTK3\\UN");
    // Nothing is stored yet, so the given default comes back.
    EXPECT_EQ(SettingsStore::value(app, QStringLiteral("Path"), QStringLiteral("TopPath"),
                                   QStringLiteral("dflt")),
              QStringLiteral("dflt"));
    ASSERT_TRUE(SettingsStore::setValue(app, QStringLiteral("Path"), QStringLiteral("TopPath"),
                                        QStringLiteral("C:\\ZTK3")));
    for (const char* key : {"ServerName2", "ServerName10", "ServerName1"})
        SettingsStore::setValue(app, QStringLiteral("ServerGroup"), QLatin1String(key),
                                QLatin1String(key));
    // Section and key are given in lower case and still find the value written under Path and
    // TopPath.
    EXPECT_EQ(SettingsStore::value(app, QStringLiteral("path"), QStringLiteral("toppath")),
              QStringLiteral("C:\\ZTK3"));
    // sectionValues keeps the order of writing: ServerName2, ServerName10, then ServerName1, not a
    // sorted order.
    const auto group = SettingsStore::sectionValues(app, QStringLiteral("ServerGroup"));
    ASSERT_EQ(group.size(), 3);
    EXPECT_EQ(group[0].first, QStringLiteral("ServerName2"));
    EXPECT_EQ(group[1].first, QStringLiteral("ServerName10"));
    // The application name ZTK3\UN becomes the file UN.ini in a ZTK3 folder below the home's
    // settings folder.
    EXPECT_TRUE(QFile::exists(home.path() + QStringLiteral("/settings/ZTK3/UN.ini")));

    ASSERT_TRUE(SettingsStore::deleteSection(app, QStringLiteral("ServerGroup")));
    EXPECT_TRUE(SettingsStore::sectionValues(app, QStringLiteral("ServerGroup")).isEmpty());
    // Deleting ServerGroup leaves the Path section of the same application untouched.
    EXPECT_EQ(SettingsStore::value(app, QStringLiteral("Path"), QStringLiteral("TopPath")),
              QStringLiteral("C:\\ZTK3"));
    // Another application sees none of these values; with no default given, the result is a null
    // QString.
    EXPECT_EQ(SettingsStore::value(QStringLiteral("ZTK4\\UN"), QStringLiteral("Path"),
                                   QStringLiteral("TopPath")),
              QString());
}

TEST(PrivateProfile, WritesOneKeyAndKeepsEveryOtherLineInCp932) {
    test::TempHome home;
    const QString c = home.mapDrive(QLatin1Char('C'));
    // The file holds lines starting with an apostrophe, blank lines, CRLF endings, half-width
    // katakana, and a kanji section and key written with spaces around the equals sign.
    const QByteArray original = cp932::encode(
        QStringLiteral("'\r\n'ﾓﾙﾃｨｶ\r\n'\r\n\r\n[Version]\r\nVer=0\r\n\r\n[他]\r\n名前 = 値\r\n"));
    test::writeFile(c + QStringLiteral("/Zelbor.ini"), original);
    // The path names drive C and the file in another case than it was written, so both resolve
    // regardless of case.
    const QString ini = QStringLiteral("C:\\zelbor.INI");

    EXPECT_EQ(
        ReadPrivateProfileString(QStringLiteral("version"), QStringLiteral("VER"), QString(), ini),
        QStringLiteral("0"));
    // The spaces around the equals sign belong to neither the key nor the value.
    EXPECT_EQ(
        ReadPrivateProfileString(QStringLiteral("他"), QStringLiteral("名前"), QString(), ini),
        QStringLiteral("値"));
    EXPECT_EQ(ReadPrivateProfileString(QStringLiteral("Version"), QStringLiteral("None"),
                                       QStringLiteral("d"), ini),
              QStringLiteral("d"));
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("Version"), QStringLiteral("Ver"),
                                          QStringLiteral("1"), ini));
    // Only the one value changes; every other byte, line endings and CP932 text included, stays as
    // it was.
    QByteArray expected = original;
    expected.replace("Ver=0", "Ver=1");
    EXPECT_EQ(test::readFile(c + QStringLiteral("/Zelbor.ini")), expected);

    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("New"), QStringLiteral("K"),
                                          QStringLiteral("v"), ini));
    // A section not yet in the file is added at its end, in CRLF lines.
    EXPECT_TRUE(test::readFile(c + QStringLiteral("/Zelbor.ini")).endsWith("[New]\r\nK=v\r\n"));
    EXPECT_EQ(ReadPrivateProfileString(QStringLiteral("Version"), QStringLiteral("Ver"), QString(),
                                       QStringLiteral("C:\\missing.ini")),
              QString());
    // A folder that does not exist makes the write fail instead of being created.
    EXPECT_FALSE(WritePrivateProfileString(QStringLiteral("S"), QStringLiteral("K"),
                                           QStringLiteral("v"),
                                           QStringLiteral("C:\\no\\such\\folder.ini")));
}
