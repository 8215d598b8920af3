/*
 * Tests SecretStore when it has no usable key store on a session bus, in which case secrets go to
 * a private file beside the settings. Values must round-trip through setValue and value. The file
 * must sit at the expected path with owner-only permissions, even if it already existed with wider
 * ones. The secret must never appear in the ordinary settings file, and an empty value must clear
 * the entry.
 */
#include "platform/SecretStore.h"

#include "TempHome.h"
#include "platform/SettingsStore.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::platform;

namespace {

const QString app = QStringLiteral("ZTK3\\UN");
const QString section = QStringLiteral("Config");
const QString key = QStringLiteral("saPassWord");
const QFile::Permissions userOnly = QFile::ReadOwner | QFile::WriteOwner;

// Checks the value, the file's path under the test home, its owner-only permissions, and that the
// secret is absent from the settings file.
void expectKeptPrivately(const test::TempHome& home, const QString& secret) {
    EXPECT_EQ(SecretStore::value(app, section, key), secret);
    const QString file = SecretStore::privateFilePath(app);
    EXPECT_EQ(file, home.path() + QStringLiteral("/settings/ZTK3/UN.secrets"));
    // The ReadUser and WriteUser bits describe the current user rather than the file's mode, so
    // they are masked out before comparing.
    EXPECT_EQ(QFile::permissions(file) & ~(QFile::ReadUser | QFile::WriteUser), userOnly);
    EXPECT_FALSE(test::readFile(SettingsStore::filePath(app)).contains(secret.toUtf8()));
}

} // namespace

TEST(SecretStore, WithoutASessionBusKeepsSecretsInAFileOnlyTheUserReads) {
    test::TempHome home;
    // An ordinary setting is written first, so the settings file exists and can be checked for the
    // secret.
    SettingsStore::setValue(app, QStringLiteral("Path"), QStringLiteral("TopPath"),
                            QStringLiteral("C:\\ZTK3"));
    EXPECT_EQ(SecretStore::backend(), SecretBackend::PrivateFile);
    EXPECT_EQ(SecretStore::value(app, section, key), QString());

    ASSERT_TRUE(SecretStore::setValue(app, section, key, QStringLiteral("s3cret")));
    expectKeptPrivately(home, QStringLiteral("s3cret"));
    // Secrets are kept per application, so another application name finds nothing.
    EXPECT_EQ(SecretStore::value(QStringLiteral("ZTK4\\UN"), section, key), QString());

    // Setting an empty value must clear the entry, so reading it back gives an empty string.
    ASSERT_TRUE(SecretStore::setValue(app, section, key, QString()));
    EXPECT_EQ(SecretStore::value(app, section, key), QString());
}

TEST(SecretStore, AFileOthersCouldReadIsClosedBeforeTheSecretGoesIn) {
    test::TempHome home;
    // The file is created in advance readable by group and others. setValue must make it
    // owner-only before the secret is stored.
    test::writeFile(SecretStore::privateFilePath(app), "[Config]\r\n");
    QFile::setPermissions(SecretStore::privateFilePath(app),
                          userOnly | QFile::ReadGroup | QFile::ReadOther);
    ASSERT_TRUE(SecretStore::setValue(app, section, key, QStringLiteral("s3cret")));
    expectKeptPrivately(home, QStringLiteral("s3cret"));
}

TEST(SecretStore, ASessionBusWithoutAKeyStoreFallsBackToTheFile) {
    test::TempHome home;
    // The bus address points at a socket path that does not exist in the test home, so no key
    // store can be reached and the file must be used instead.
    const QByteArray bus = "unix:path=" + home.path().toLocal8Bit() + "/no-bus";
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    ASSERT_TRUE(SecretStore::setValue(app, section, key, QStringLiteral("s3cret")));
    EXPECT_EQ(SecretStore::backend(), SecretBackend::PrivateFile);
    expectKeptPrivately(home, QStringLiteral("s3cret"));
}
