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

TEST(Cli, WalkPrintsDemoAndGeneratedProjectsDepthFirst) {
    test::TempHome home;
    const QString demo = home.path() + QStringLiteral("/demo");
    ASSERT_EQ(zelborctl({QStringLiteral("demo"), demo}).exitCode, 0);
    auto run = [&demo](QStringList arguments) {
        arguments.prepend(demo);
        arguments.prepend(QStringLiteral("--home"));
        return zelborctl(arguments);
    };

    const CliRun typical =
        run({QStringLiteral("walk"), QStringLiteral("青葉台事務所ビル新築工事")});
    ASSERT_EQ(typical.exitCode, 0) << typical.err.toStdString();
    QStringList works;
    int sheetRows = 0;
    for (const QString& line : typical.out.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("L1 ")))
            works.append(line.section(QStringLiteral("/M  "), 1).section(QLatin1Char(' '), 0, 0));
        if (line.startsWith(QStringLiteral("        L5 ")) &&
            line.contains(QStringLiteral(" R B/M ")))
            ++sheetRows;
    }
    EXPECT_EQ(works, (QStringList{QStringLiteral("建築工事"), QStringLiteral("電気設備工事"),
                                  QStringLiteral("機械設備工事")}));
    EXPECT_EQ(sheetRows, 4);
    EXPECT_TRUE(typical.out.contains(QStringLiteral("visited 92 of 92 rows")));
    EXPECT_EQ(run({QStringLiteral("walk"), QStringLiteral("ない物件")}).exitCode, 1);

    EXPECT_EQ(run({QStringLiteral("gen-project"), QStringLiteral("生成")}).exitCode, 2);
    const CliRun generated =
        run({QStringLiteral("gen-project"), QStringLiteral("生成"), QStringLiteral("--rows"),
             QStringLiteral("400"), QStringLiteral("--seed"), QStringLiteral("3")});
    ASSERT_EQ(generated.exitCode, 0) << generated.err.toStdString();
    const qsizetype rows =
        generated.out.section(QStringLiteral(": "), 1).section(QLatin1Char(' '), 0, 0).toLongLong();
    EXPECT_GE(rows, 400);
    EXPECT_TRUE(run({QStringLiteral("walk"), QStringLiteral("生成")})
                    .out.contains(QStringLiteral("visited %1 of %1 rows").arg(rows)));
    EXPECT_EQ(run({QStringLiteral("gen-project"), QStringLiteral("生成"), QStringLiteral("--rows"),
                   QStringLiteral("10")})
                  .exitCode,
              1);
}
