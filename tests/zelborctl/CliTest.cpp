/*
 * Runs the built zelborctl as a separate process through the zelborctl helper and checks its exit
 * code, standard output and standard error. Most tests first build a demo installation in a
 * TempHome with the demo command, then put --home and that folder before every command; the Demo
 * struct bundles this. Demo can also change the host's user database from another process through
 * the sqlite3 tool, and read the lock-record part of the users listing. In the cases checked, exit
 * code 0 is success, 2 is a usage error, and 1 is a refusal or failure at run time.
 */
#include "CliRun.h"
#include "TempHome.h"
#include "data/Connection.h"
#include "data/FolderServer.h"
#include "platform/Cp932.h"
#include "platform/Home.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace zelbor;

using test::CliRun;
using test::zelborctl;

// Help gives 0; no command, an unknown command, an unknown option, and --home without its value
// each give 2.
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
    // The arguments are printed with a failure so the failing case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(zelborctl(c.arguments).exitCode, c.exitCode)
            << c.arguments.join(QLatin1Char(' ')).toStdString();
}

// A second demo run into the same folder is refused unless --force is given, and --force is
// refused too for a folder the demo did not build, whose files are kept.
TEST(Cli, DemoBuildsOnceAndRebuildsOnlyWithForceAndOnlyItsOwnFolder) {
    test::TempHome home;
    const QString demo = home.path() + QStringLiteral("/demo");
    const CliRun first = zelborctl({QStringLiteral("demo"), demo});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    // The output tells how to point ZTK_HOME at the new demo.
    EXPECT_TRUE(first.out.contains(QStringLiteral("export ZTK_HOME=") + demo));
    EXPECT_EQ(zelborctl({QStringLiteral("demo"), demo}).exitCode, 1);
    EXPECT_EQ(zelborctl({QStringLiteral("demo"), demo, QStringLiteral("--force")}).exitCode, 0);

    const CliRun info = zelborctl(
        {QStringLiteral("--home"), demo, QStringLiteral("server"), QStringLiteral("info")});
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_TRUE(info.out.contains(QStringLiteral("C30R_RIBC変換マスター")));
    EXPECT_TRUE(zelborctl({QStringLiteral("--home"), demo, QStringLiteral("users")})
                    .out.contains(QStringLiteral("山田")));

    // A folder the demo command did not build, holding a file that must survive.
    const QString other = home.makeFolder(QStringLiteral("precious"));
    test::writeFile(other + QStringLiteral("/keep.txt"), "data");
    EXPECT_EQ(zelborctl({QStringLiteral("demo"), other, QStringLiteral("--force")}).exitCode, 1);
    EXPECT_TRUE(QFile::exists(other + QStringLiteral("/keep.txt")));
}

// Runs the masters subcommands in sequence on one demo, since each step depends on the state the
// one before it left.
TEST(Cli, MastersCommandsWorkOnTheDemoMasters) {
    test::TempHome home;
    const QString demo = home.path() + QStringLiteral("/demo");
    ASSERT_EQ(zelborctl({QStringLiteral("demo"), demo}).exitCode, 0);
    const auto masters = [&](const QStringList& arguments) {
        return zelborctl(QStringList{QStringLiteral("--home"), demo, QStringLiteral("masters")} +
                         arguments);
    };
    const CliRun list = masters({QStringLiteral("list")});
    // The demo lists two masters, numbered 1 and 2.
    EXPECT_TRUE(list.out.contains(QStringLiteral("1  1  32  33  RIBCサンプル(CSV)")));
    EXPECT_TRUE(list.out.contains(QStringLiteral("2  2  32  33  RIBCサンプル(ブック)")));

    const QString csv = test::fixturePath(QStringLiteral("ribc-codes-small.csv"));
    // --new and --into together are a usage error.
    EXPECT_EQ(masters({QStringLiteral("import"), csv, QStringLiteral("--new"), QStringLiteral("a"),
                       QStringLiteral("--into"), QStringLiteral("b")})
                  .exitCode,
              2);
    const CliRun imported =
        masters({QStringLiteral("import"), csv, QStringLiteral("--new"), QStringLiteral("追加")});
    EXPECT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    // Importing under an existing name is refused with the duplicate-name message.
    const CliRun again =
        masters({QStringLiteral("import"), csv, QStringLiteral("--new"), QStringLiteral("追加")});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("入力した複合単価名称は既に存在します。")));

    // The imported master follows the demo's two as number 3.
    EXPECT_EQ(
        masters({QStringLiteral("rename"), QStringLiteral("3"), QStringLiteral("別名")}).exitCode,
        0);
    const CliRun linked = masters(
        {QStringLiteral("link"), QStringLiteral("別名"), QStringLiteral("RIBCサンプル(CSV)")});
    EXPECT_EQ(linked.exitCode, 0) << linked.err.toStdString();
    EXPECT_TRUE(linked.out.contains(QStringLiteral("0 conversion rows copied")));

    // delete needs --yes; without it the command is refused.
    EXPECT_EQ(masters({QStringLiteral("delete"), QStringLiteral("3")}).exitCode, 1);
    EXPECT_EQ(
        masters({QStringLiteral("delete"), QStringLiteral("3"), QStringLiteral("--yes")}).exitCode,
        0);
    EXPECT_FALSE(masters({QStringLiteral("list")}).out.contains(QStringLiteral("別名")));

    const QString units = home.path() + QStringLiteral("/units.txt");
    // The units file has a blank line and spaces around ㎡; the listing drops the blank line and
    // keeps the spaces.
    test::writeFile(units, QStringLiteral("ｍ\tｍ\n\n ㎡ \tｍ2\n").toUtf8());
    EXPECT_EQ(masters({QStringLiteral("units"), QStringLiteral("--set"), units}).exitCode, 0);
    EXPECT_EQ(masters({QStringLiteral("units")}).out, QStringLiteral("ｍ\tｍ\n ㎡ \tｍ2\n"));
    // Every command gave back its user's records.
    EXPECT_TRUE(zelborctl({QStringLiteral("--home"), demo, QStringLiteral("users")})
                    .out.endsWith(QStringLiteral("(user  status  database  level):\n")));
}

// walk lists a project depth first; gen-project needs --rows, creates at least the number asked
// for, and refuses a second project with the same name.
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
        // From each L1 line, the word after "/M  " and before the next space is a work name.
        if (line.startsWith(QStringLiteral("L1 ")))
            works.append(line.section(QStringLiteral("/M  "), 1).section(QLatin1Char(' '), 0, 0));
        if (line.startsWith(QStringLiteral("        L5 ")) &&
            line.contains(QStringLiteral(" R B/M ")))
            ++sheetRows;
    }
    EXPECT_EQ(works, (QStringList{QStringLiteral("建築工事"), QStringLiteral("電気設備工事"),
                                  QStringLiteral("機械設備工事")}));
    EXPECT_EQ(sheetRows, 4);
    // Every row of the typical project is visited.
    EXPECT_TRUE(typical.out.contains(QStringLiteral("visited 92 of 92 rows")));
    EXPECT_EQ(run({QStringLiteral("walk"), QStringLiteral("ない物件")}).exitCode, 1);

    EXPECT_EQ(run({QStringLiteral("gen-project"), QStringLiteral("生成")}).exitCode, 2);
    const CliRun generated =
        run({QStringLiteral("gen-project"), QStringLiteral("生成"), QStringLiteral("--rows"),
             QStringLiteral("400"), QStringLiteral("--seed"), QStringLiteral("3")});
    ASSERT_EQ(generated.exitCode, 0) << generated.err.toStdString();
    // The row count is the number after the first ": " in the output, up to the next space.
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

namespace {

// A demo installation in a temporary folder, for the commands that work on one.
struct Demo {
    // Members are initialised in declaration order, so home exists before dir is built from it,
    // and the demo is built before any member function runs.
    test::TempHome home;
    QString dir = home.path() + QStringLiteral("/demo");
    bool built = zelborctl({QStringLiteral("demo"), dir}).exitCode == 0;

    // arguments is taken by value, so the prepends change only this copy and put --home and dir
    // first.
    CliRun run(QStringList arguments) const {
        arguments.prepend(dir);
        arguments.prepend(QStringLiteral("--home"));
        return zelborctl(arguments);
    }

    // A statement on the host's user database, from another process as another PC would.
    bool onUserDatabase(const QString& sql) const {
        // .timeout 5000 makes sqlite3 wait up to five seconds for a busy database; false is
        // returned if it does not end within 20 seconds or exits with a non-zero code.
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"),
                     {QStringLiteral("-cmd"), QStringLiteral(".timeout 5000"),
                      dir + QStringLiteral("/server/ZTK3SVUN/UN/MST/C30_QUEL_USER.MDF"), sql});
        return sqlite.waitForFinished(20000) && sqlite.exitCode() == 0;
    }
    QString lockRecords() const {
        const QString users = run({QStringLiteral("users")}).out;
        // Only the part of the listing from its lock-record heading on, so checks on it ignore the
        // user list above.
        return users.mid(users.indexOf(QStringLiteral("exclusive-use records")));
    }
};

} // namespace

// With a volume size of 1000 the save needs a second floppy and writes a .502 file. The load
// answers the overwrite question and leaves no record for user 1.
TEST(Cli, MastersSaveAndLoadTheDemosConversionMaster) {
    Demo demo;
    ASSERT_TRUE(demo.built);
    const CliRun saved = demo.run({QStringLiteral("masters"), QStringLiteral("save"),
                                   QStringLiteral("RIBC変換マスター"), QStringLiteral("--drive"),
                                   QStringLiteral("A:"), QStringLiteral("--volume-size"),
                                   QStringLiteral("1000"), QStringLiteral("--yes")});
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    EXPECT_TRUE(
        saved.err.contains(QStringLiteral("2 枚目のフロッピーディスクをＦＤＤに入れてください。")));
    EXPECT_TRUE(QFile::exists(demo.dir + QStringLiteral("/floppy/C30R_RIBC変換マスター.502")));

    const CliRun loaded =
        demo.run({QStringLiteral("masters"), QStringLiteral("load"),
                  QStringLiteral("A:\\C30R_RIBC変換マスター.501"), QStringLiteral("--yes")});
    ASSERT_EQ(loaded.exitCode, 0) << loaded.err.toStdString();
    EXPECT_TRUE(loaded.err.contains(QStringLiteral("上書きしてもよろしいですか？")));
    EXPECT_TRUE(loaded.err.endsWith(QStringLiteral("ＦＤＤ読み込みが終了しました。\n")));
    EXPECT_FALSE(demo.lockRecords().contains(QStringLiteral("  1  ")));

    // Without --yes the first question is refused and nothing is saved.
    EXPECT_EQ(demo.run({QStringLiteral("masters"), QStringLiteral("save"),
                        QStringLiteral("RIBC管理情報マスター")})
                  .exitCode,
              1);
    EXPECT_FALSE(QFile::exists(demo.dir + QStringLiteral("/floppy/C30R_RIBC管理情報マスター.501")));
}

// init on an existing demo reports that server's root; asking for another root is refused, names
// the current root, creates nothing, and leaves the masters readable.
TEST(Cli, ServerInitCompletesTheServerItFindsAndRefusesToMoveIt) {
    Demo demo;
    ASSERT_TRUE(demo.built);
    const QString root = test::canonical(demo.dir + QStringLiteral("/server"));
    const CliRun completed = demo.run({QStringLiteral("server"), QStringLiteral("init")});
    ASSERT_EQ(completed.exitCode, 0) << completed.err.toStdString();
    EXPECT_TRUE(completed.out.startsWith(QStringLiteral("server (local) at ") + root));

    const QString elsewhere = demo.home.path() + QStringLiteral("/elsewhere");
    const CliRun moved = demo.run(
        {QStringLiteral("server"), QStringLiteral("init"), QStringLiteral("--root"), elsewhere});
    EXPECT_EQ(moved.exitCode, 1);
    EXPECT_TRUE(moved.err.contains(root)) << moved.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
    EXPECT_TRUE(demo.run({QStringLiteral("masters"), QStringLiteral("list")})
                    .out.contains(QStringLiteral("RIBCサンプル(CSV)")));
}

// Each case replaces every LOCKTBL row with a single record from another user; the save must then
// be refused with that case's message, write no volume and leave no record of its own for user 1.
TEST(Cli, MastersWaitForOtherUsersAndRunningSavesOrLoads) {
    struct Case {
        const char* record;
        QString message;
    };
    const Case cases[] = {
        {"(2, '', 64, '')", // user 2 is logged in
         QStringLiteral("他ﾕｰｻﾞｰがRIBC変換ｼｽﾃﾑを使用している時はﾏｽﾀｰ保存できません.")},
        {"(3, 'C30R_RIBC変換マスター', 15, '')", // user 3 is saving it
         QStringLiteral("複合単価名称マスターは他ユーザーが保存､読込処理中です.")},
        {"(3, 'C30R_RIBC管理情報マスター', 16, '')", // user 3 is loading
         QStringLiteral("管理情報マスターは他ユーザーが保存､読込処理中です.")},
    };
    Demo demo;
    ASSERT_TRUE(demo.built);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        // Written through sqlite3 in another process, so zelborctl meets the record as it would
        // one left by another PC.
        ASSERT_TRUE(demo.onUserDatabase(QStringLiteral("DELETE FROM LOCKTBL; INSERT INTO LOCKTBL "
                                                       "(使用者NO, 使用DB, 使用状況, 編集階層) "
                                                       "VALUES ") +
                                        QString::fromUtf8(c.record)));
        const CliRun run = demo.run({QStringLiteral("masters"), QStringLiteral("save"),
                                     QStringLiteral("RIBC変換マスター"), QStringLiteral("--yes")});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_TRUE(QDir(demo.dir + QStringLiteral("/floppy")).isEmpty());
        EXPECT_FALSE(demo.lockRecords().contains(QStringLiteral("  1  "))); // user 1's went
    }
}

// An update set is made from two files whose target folders are given with forward and backslash
// separators, then applied to drive C:, replacing the installed program and the read-only readme.
// A target that climbs out of the tree with .. is refused when the set is made.
TEST(Cli, AnUpdateSetMadeFromFilesIsAppliedToTheDemo) {
    Demo demo;
    ASSERT_TRUE(demo.built);
    const QString system = demo.dir + QStringLiteral("/drive_c/ZTK3/UN/SYSTEM");
    test::writeFile(system + QStringLiteral("/zelbor3"), "installed program");
    test::writeFile(system + QStringLiteral("/readme.txt"), "old");
    // The readme is made read-only before the apply, which must still replace it.
    QFile::setPermissions(system + QStringLiteral("/readme.txt"), QFile::ReadOwner);
    const QString files = demo.home.makeFolder(QStringLiteral("files"));
    test::writeFile(files + QStringLiteral("/zelbor3"), QByteArray(3000, 'p'));
    test::writeFile(files + QStringLiteral("/readme.txt"), "new");
    const QString set = demo.home.path() + QStringLiteral("/set");

    const CliRun made =
        zelborctl({QStringLiteral("update-set"), QStringLiteral("make"), QStringLiteral("--out"),
                   set, files + QStringLiteral("/zelbor3=/ZTK3/UN/SYSTEM"),
                   files + QStringLiteral("/readme.txt=\\ZTK3\\UN\\SYSTEM")});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    // The set holds a Data.001 volume and an Fdd.lst listing one volume with a CRLF ending.
    EXPECT_TRUE(QFile::exists(set + QStringLiteral("/Data.001")));
    EXPECT_EQ(test::readFile(set + QStringLiteral("/Fdd.lst")), "1\r\n");

    const CliRun applied =
        demo.run({QStringLiteral("update-set"), QStringLiteral("apply"), set,
                  QStringLiteral("--drive"), QStringLiteral("C:"), QStringLiteral("--yes")});
    ASSERT_EQ(applied.exitCode, 0) << applied.err.toStdString();
    EXPECT_EQ(test::readFile(system + QStringLiteral("/zelbor3")), QByteArray(3000, 'p'));
    EXPECT_EQ(test::readFile(system + QStringLiteral("/readme.txt")), "new");

    EXPECT_EQ(
        zelborctl({QStringLiteral("update-set"), QStringLiteral("make"), QStringLiteral("--out"),
                   set, files + QStringLiteral("/readme.txt=\\ZTK3\\..\\..\\etc")})
            .exitCode,
        1);
}

namespace {

// A work database in the demo's server, as an import leaves it: a detail with a code and a
// breakdown below a second detail.
void addWorkDatabase(const QString& demo, const QString& database) {
    // Pointing the home at the demo lets FolderServer and Connection in this test process reach
    // the demo's server. The template work database's files are copied into DATA under the new
    // name, then attached. The four rows inserted are a heading, a coded detail, and a detail with
    // one breakdown row below it. A failed ASSERT returns only from this helper.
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
    // Maps a path under C:\ZTK3 to its place in the demo's drive_c folder.
    return demo + QStringLiteral("/drive_c/ZTK3/") + relative;
}

} // namespace

// The workbook is refused over an existing file unless --yes is given. The CSV is written in CP932
// with CRLF line ends, and --level is checked. masters csv fails for a master without rows.
// Another user's record stops the workbook but not the CSV.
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
    // Neither command string has a space inside an argument, so splitting on spaces gives the
    // argument list.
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
    // The heading row gives no line of its own; the coded detail comes first, and the second line
    // has the breakdown text 下地 in its seventh field.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral(R"("建築","","",,,,"基礎")")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral(R"("建築","","","外壁","","","下地")")));
    result = run((csv + QStringLiteral(" --yes --level 2,1,2")).split(u' '));
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // Level 0 is a usage error, while 2,1,2 is accepted.
    EXPECT_EQ(run((csv + QStringLiteral(" --level 0")).split(u' ')).exitCode, 2);

    // The demo's first name master has rows; a code without rows has nothing to list.
    result = run({QStringLiteral("masters"), QStringLiteral("csv"), QStringLiteral("--master"),
                  QStringLiteral("1")});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    result = run({QStringLiteral("masters"), QStringLiteral("csv"), QStringLiteral("--master"),
                  QStringLiteral("99"), QStringLiteral("--yes")});
    // Master 99 has no rows, so nothing is written even with --yes.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("出力するデータがありません。")));

    // Another user's record on the work database stops the workbook, not the list.
    data::Connection users;
    ASSERT_TRUE(users.open(QStringLiteral("(local)"), QStringLiteral("C30_QUEL_USER")));
    // Inserted straight into LOCKTBL as user 2's record on the demo work database.
    ASSERT_TRUE(users.execute(QStringLiteral("INSERT INTO LOCKTBL (使用者NO, 使用DB, 使用状況, "
                                             "編集階層) VALUES (2, 'C30R_デモ', 65, '')")));
    result = run((workbook + QStringLiteral(" --yes")).split(u' '));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("他ﾕｰｻﾞｰが使用中です")));
    EXPECT_EQ(run((csv + QStringLiteral(" --yes")).split(u' ')).exitCode, 0);
}
