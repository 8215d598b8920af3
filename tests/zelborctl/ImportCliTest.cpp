/*
 * Checks the import command of zelborctl against a freshly built demo home, through a lambda that
 * puts the home, project and work options before any extra options. One project is run four ways:
 * unanswered warnings, a full run, an unknown master and an unaccepted --set value. A second
 * project is refused outright. The users listing is then checked for leftover records.
 */
#include "CliRun.h"
#include "TempHome.h"

#include <gtest/gtest.h>

using namespace zelbor;
using test::CliRun;

TEST(ImportCli, FinishesOnTheTypicalDemoProjectAndRefusesWhatTheWindowRefuses) {
    test::TempHome home;
    const QString demo = home.path() + QStringLiteral("/demo");
    ASSERT_EQ(test::zelborctl({QStringLiteral("demo"), demo}).exitCode, 0);
    // The arguments come out as --home, the demo path, import, --project, the project, --work, the
    // work name, and then the extra options, which always go last.
    auto import = [&demo](const QString& project, const QString& work, QStringList more) {
        return test::zelborctl(QStringList{QStringLiteral("--home"), demo, QStringLiteral("import"),
                                           QStringLiteral("--project"), project,
                                           QStringLiteral("--work"), work} +
                               more);
    };
    const QString typical = QStringLiteral("青葉台事務所ビル新築工事");

    // The warnings of the typical project ask a question, which needs --yes or --no.
    const CliRun unanswered =
        import(typical, QStringLiteral("A"), {QStringLiteral("--masters"), QStringLiteral("all")});
    // Exit code 1 marks a refusal, and the message must name both answer flags.
    EXPECT_EQ(unanswered.exitCode, 1);
    EXPECT_TRUE(unanswered.err.contains(QStringLiteral("--yes or --no")));

    const CliRun finished =
        import(typical, QStringLiteral("A"),
               {QStringLiteral("--masters"), QStringLiteral("all"), QStringLiteral("--yes"),
                QStringLiteral("--rounding"), QStringLiteral("3")});
    ASSERT_EQ(finished.exitCode, 0) << finished.err.toStdString();
    // The database name is C30R_ followed by the work name, so work A gives C30R_A.
    EXPECT_TRUE(finished.out.contains(QStringLiteral("imported into C30R_A")));
    EXPECT_TRUE(finished.out.contains(QStringLiteral("details with a code:")));
    EXPECT_TRUE(finished.out.contains(QStringLiteral("C:\\ZTK3\\RIBCｴﾗｰ.CSV")));
    // This project is refused even with --yes, and the whole two-line message must match, line
    // break included.
    const CliRun deep = import(QStringLiteral("緑町共同住宅新築工事"), QStringLiteral("B"),
                               {QStringLiteral("--yes")});
    EXPECT_EQ(deep.exitCode, 1);
    EXPECT_TRUE(deep.err.contains(QStringLiteral("集計階層が４階層以上ある物件が変換できません。\n"
                                                 "集計階層は３階層以内に変更して下さい。")));

    const CliRun unknownMaster =
        import(typical, QStringLiteral("C"), {QStringLiteral("--masters"), QStringLiteral("999")});
    // Work C is used so this run does not collide with the database that A created.
    EXPECT_EQ(unknownMaster.exitCode, 1);
    EXPECT_TRUE(unknownMaster.err.contains(QStringLiteral("999")));

    // The test expects exit code 2 here, kept apart from the 1 that a refusal gives.
    EXPECT_EQ(import(typical, QStringLiteral("D"), {QStringLiteral("--set"), QStringLiteral("4")})
                  .exitCode,
              2);

    // Neither the login records nor the import's records stay behind.
    const CliRun users = test::zelborctl({QStringLiteral("--home"), demo, QStringLiteral("users")});
    // The users listing, once trimmed, must end right at its header, so no user row follows.
    EXPECT_TRUE(users.out.trimmed().endsWith(QStringLiteral("(user  status  database  level):")))
        << users.out.toStdString();
}
