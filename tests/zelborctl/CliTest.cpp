#include "TempHome.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

using namespace zelbor;

namespace {

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

CliRun zelborctl(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(ZELBORCTL_PATH), arguments);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

TEST(Cli, ExitCodesFollowTheConventions) {
    struct Case {
        QStringList arguments;
        int exitCode;
    };
    const Case cases[] = {
        {{QStringLiteral("--help")}, 0},
        {{}, 2},
        {{QStringLiteral("nosuch")}, 2},
        {{QStringLiteral("version"), QStringLiteral("--bogus")}, 2},
        {{QStringLiteral("demo"), QStringLiteral("--help")}, 0},
        {{QStringLiteral("--home")}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zelborctl(c.arguments).exitCode, c.exitCode)
            << c.arguments.join(QLatin1Char(' ')).toStdString();
}

TEST(Cli, DemoBuildsOnceAndRebuildsOnlyWithForceAndOnlyItsOwnFolder) {
    test::TempHome home;
    const QString demo = home.path() + QStringLiteral("/demo");
    const CliRun first = zelborctl({QStringLiteral("demo"), demo});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains(QStringLiteral("export ZTK_HOME=") + demo));
    EXPECT_EQ(zelborctl({QStringLiteral("demo"), demo}).exitCode, 1);
    EXPECT_EQ(zelborctl({QStringLiteral("demo"), demo, QStringLiteral("--force")}).exitCode, 0);

    const CliRun info = zelborctl(
        {QStringLiteral("--home"), demo, QStringLiteral("server"), QStringLiteral("info")});
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_TRUE(info.out.contains(QStringLiteral("C30R_RIBC変換マスター")));
    EXPECT_TRUE(zelborctl({QStringLiteral("--home"), demo, QStringLiteral("users")})
                    .out.contains(QStringLiteral("山田")));

    const QString other = home.makeFolder(QStringLiteral("precious"));
    test::writeFile(other + QStringLiteral("/keep.txt"), "data");
    EXPECT_EQ(zelborctl({QStringLiteral("demo"), other, QStringLiteral("--force")}).exitCode, 1);
    EXPECT_TRUE(QFile::exists(other + QStringLiteral("/keep.txt")));
}
