/*
 * Ends master saves, master loads and imports at named steps through the ZTK_FAULT_AT variable,
 * much as a power loss would. After each kill the test clears user 1's locks, starts again with a
 * master listing and reruns the same command without a fault. The rerun must succeed and leave no
 * staging files or temporary directories behind. Each step's cycle runs on the same demo home in
 * turn, so every later point starts from the state that the previous rerun left.
 */
#include "CliRun.h"
#include "TempHome.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace zelbor;

using test::CliRun;
using test::zelborctl;

namespace {

// A demo installation whose commands can be ended at a named step (ZTK_FAULT_AT) as a power
// loss would end them.
struct Demo {
    // Members are initialised in declaration order. So home must exist before dir reads its path,
    // and dir must be set before built runs the demo command that creates it.
    test::TempHome home;
    QString dir = home.path() + QStringLiteral("/demo");
    bool built = zelborctl({QStringLiteral("demo"), dir}).exitCode == 0;

    // The arguments are taken by value and prepended in reverse, so the list starts with --home
    // and the demo path. An empty fault point leaves the system environment unchanged.
    CliRun run(QStringList arguments, const QString& faultPoint = {}) const {
        arguments.prepend(dir);
        arguments.prepend(QStringLiteral("--home"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!faultPoint.isEmpty())
            environment.insert(QStringLiteral("ZTK_FAULT_AT"), faultPoint);
        return zelborctl(arguments, environment);
    }

    // Collects files named *.old or *.new in the master folder, hidden ones included, and
    // directories named zelbor-* in the temporary folder. An empty result means that nothing was
    // left staged.
    QStringList leftovers() const {
        QStringList found = QDir(dir + QStringLiteral("/server/ZTK3SVUN/UN/RIBC/MST"))
                                .entryList({QStringLiteral("*.old"), QStringLiteral("*.new")},
                                           QDir::Files | QDir::Hidden);
        found += QDir(dir + QStringLiteral("/drive_c/ZTK3/UN/TEMP"))
                     .entryList({QStringLiteral("zelbor-*")}, QDir::Dirs);
        return found;
    }

    // Kills the command at each point. The killed program's records stay, as they do after a
    // crash, and are cleared as the lock clearing window clears them; the next start then finds
    // a consistent server and the same command succeeds.
    void killAndRecover(const QStringList& command, const QStringList& points,
                        const std::function<void(const CliRun& start)>& afterStart) const {
        // SCOPED_TRACE tags every failure inside the loop with the fault point being tested.
        for (const QString& point : points) {
            SCOPED_TRACE(point.toStdString());
            // A run ended at the fault point is expected to report exit code -1.
            EXPECT_EQ(run(command, point).exitCode, -1);
            // This is an ASSERT, so a failed lock clearing stops the whole test rather than
            // letting the next point run on a locked server.
            ASSERT_EQ(run({QStringLiteral("locks"), QStringLiteral("clear"),
                           QStringLiteral("--user"), QStringLiteral("1")})
                          .exitCode,
                      0);
            // The master listing acts as the next start. It must succeed and still show the sample
            // master, so the master store is readable again.
            const CliRun start = run({QStringLiteral("masters"), QStringLiteral("list")});
            EXPECT_EQ(start.exitCode, 0) << start.err.toStdString();
            EXPECT_TRUE(start.out.contains(QStringLiteral("RIBCサンプル(CSV)")));
            afterStart(start);
            // The same command without a fault point must now succeed on the recovered server.
            const CliRun again = run(command);
            EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
            // leftovers() is called a second time only to build the failure message.
            EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
        }
    }
};

// The one line a start says after putting back what a killed save or load left.
void saysItRecovered(const CliRun& start) {
    EXPECT_TRUE(start.err.contains(QStringLiteral("中断されたﾏｽﾀｰの保存・読込")))
        << start.err.toStdString();
}

// Saves to drive A: with a volume size of 100000 and answers yes. The load test also uses it to
// write the archive that it then loads.
QStringList saveCommand() {
    return {QStringLiteral("masters"), QStringLiteral("save"), QStringLiteral("RIBC変換マスター"),
            QStringLiteral("--drive"), QStringLiteral("A:"),   QStringLiteral("--volume-size"),
            QStringLiteral("100000"),  QStringLiteral("--yes")};
}

} // namespace

TEST(Kill, AMasterSaveKilledAtEachStep) {
    Demo demo;
    ASSERT_TRUE(demo.built);
    demo.killAndRecover(saveCommand(),
                        {QStringLiteral("master-save.detached"),
                         QStringLiteral("master-save.copied"),
                         QStringLiteral("master-save.packed")},
                        saysItRecovered);
}

TEST(Kill, AMasterLoadKilledAtEachStep) {
    Demo demo;
    ASSERT_TRUE(demo.built);
    // The load reads from A: the archive that this fault-free save writes, so the save must
    // succeed first.
    ASSERT_EQ(demo.run(saveCommand()).exitCode, 0);
    demo.killAndRecover(
        {QStringLiteral("masters"), QStringLiteral("load"),
         QStringLiteral("A:\\C30R_RIBC変換マスター.501"), QStringLiteral("--yes")},
        {QStringLiteral("master-load.extracted"), QStringLiteral("master-load.detached"),
         QStringLiteral("master-load.staged"), QStringLiteral("master-load.kept-data"),
         QStringLiteral("master-load.placed-data"), QStringLiteral("master-load.attached")},
        saysItRecovered);
}

TEST(Kill, AnImportKilledAtEachStep) {
    Demo demo;
    ASSERT_TRUE(demo.built);
    const auto info = [&demo] {
        return demo.run({QStringLiteral("server"), QStringLiteral("info")}).out;
    };
    demo.killAndRecover({QStringLiteral("import"), QStringLiteral("--project"),
                         QStringLiteral("青葉台事務所ビル新築工事"), QStringLiteral("--work"),
                         QStringLiteral("中断"), QStringLiteral("--masters"), QStringLiteral("all"),
                         QStringLiteral("--yes")},
                        {QStringLiteral("import.created"), QStringLiteral("import.checked"),
                         QStringLiteral("import.converted")},
                        [&info](const CliRun&) {
                            const QString databases = info();
                            EXPECT_TRUE(databases.contains(QStringLiteral("C30R_中断")));
                            EXPECT_TRUE(databases.contains(QStringLiteral("import not completed")))
                                << databases.toStdString();
                        });
    // Checked once after the loop, this covers only the state after the last point's successful
    // rerun.
    EXPECT_FALSE(info().contains(QStringLiteral("import not completed")));
}
