#include "TempHome.h"
#include "data/Connection.h"
#include "data/FolderServer.h"
#include "platform/Cp932.h"
#include "platform/Home.h"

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

namespace {

// A work database in the demo's server, as an import leaves it: a detail with a code and a
// breakdown below a second detail.
void addWorkDatabase(const QString& demo, const QString& database) {
    platform::setZtkHome(demo);
    const QString folder = demo + QStringLiteral("/server/ZTK3SVUN/UN/RIBC/");
    for (const char* extension : {".MDF", ".LDF"})
        ASSERT_TRUE(QFile::copy(
            folder + QStringLiteral("DB/C30R_RIBC変換ワーク") + QLatin1String(extension),
            folder + QStringLiteral("DATA/") + database + QLatin1String(extension)));
    const auto server = data::FolderServer::find(QStringLiteral("(local)"));
    ASSERT_TRUE(server);
    ASSERT_TRUE(server->attach(
        database, folder + QStringLiteral("DATA/") + database + QStringLiteral(".MDF"),
        folder + QStringLiteral("DATA/") + database + QStringLiteral(".LDF")));
    data::Connection work;
    ASSERT_TRUE(work.open(QStringLiteral("(local)"), database));
    ASSERT_TRUE(work.execute(QStringLiteral(
        "INSERT INTO 変換ワークTBL (階層コード１, 第１階層１, 第２階層１, 第３階層１, データ種別, "
        "下階層データ種別, 種目名称, 種目名称１, 部位名, RIBCコード, RIBC細目名称１, 数量) VALUES "
        "(1, 1, 0, 0, 'S', 'M', '建築', '建築', '建築', NULL, NULL, 0), "
        "(2, 1, 1, 0, 'M', '', '建築', '建築', '基礎', 'C1', '普通ｺﾝｸﾘｰﾄ', 125000), "
        "(2, 1, 2, 0, 'M', 'B', '建築', '建築', '外壁', NULL, 'タイル', 10000), "
        "(3, 1, 2, 1, 'B', '', '建築', '建築', '下地', NULL, '下地', 20000)")));
}

QString demoFile(const QString& demo, const QString& relative) {
    return demo + QStringLiteral("/drive_c/ZTK3/") + relative;
}

} // namespace

TEST(Cli, WritesTheOutputsOfAWorkDatabaseAndANameMaster) {
    test::TempHome home;
    const QString demo = home.path() + QStringLiteral("/demo");
    ASSERT_EQ(zelborctl({QStringLiteral("demo"), demo}).exitCode, 0);
    addWorkDatabase(demo, QStringLiteral("C30R_デモ"));
    const auto run = [&](QStringList arguments) {
        arguments.prepend(demo);
        arguments.prepend(QStringLiteral("--home"));
        return zelborctl(arguments);
    };
    const QString workbook = QStringLiteral("export workbook --work デモ");
    const QString csv = QStringLiteral("export csv --work デモ --out C:\\ZTK3\\UN\\OUT\\デモ.csv");

    CliRun result = run(workbook.split(u' '));
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("内訳書交換書式ﾌｧｲﾙ出力終了")));
    EXPECT_TRUE(QFile::exists(demoFile(demo, QStringLiteral("デモ.XLS"))));
    result = run(workbook.split(u' '));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("は存在します。上書きしますか？")));
    EXPECT_EQ(run((workbook + QStringLiteral(" --yes")).split(u' ')).exitCode, 0);

    ASSERT_EQ(run(csv.split(u' ')).exitCode, 0);
    const QStringList lines =
        platform::cp932::decode(test::readFile(demoFile(demo, QStringLiteral("UN/OUT/デモ.csv"))))
            .split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4); // header, two lines, and the end of the last
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral(R"("建築","","",,,,"基礎")")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral(R"("建築","","","外壁","","","下地")")));
    result = run((csv + QStringLiteral(" --yes --level 2,1,2")).split(u' '));
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(run((csv + QStringLiteral(" --level 0")).split(u' ')).exitCode, 2);

    result = run({QStringLiteral("masters"), QStringLiteral("csv"), QStringLiteral("--master"),
                  QStringLiteral("1")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("出力するデータがありません。")));

    // Another user's record on the work database stops the workbook, not the list.
    data::Connection users;
    ASSERT_TRUE(users.open(QStringLiteral("(local)"), QStringLiteral("C30_QUEL_USER")));
    ASSERT_TRUE(users.execute(QStringLiteral("INSERT INTO LOCKTBL (使用者NO, 使用DB, 使用状況, "
                                             "編集階層) VALUES (2, 'C30R_デモ', 65, '')")));
    result = run((workbook + QStringLiteral(" --yes")).split(u' '));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("他ﾕｰｻﾞｰが使用中です")));
    EXPECT_EQ(run((csv + QStringLiteral(" --yes")).split(u' ')).exitCode, 0);
}
