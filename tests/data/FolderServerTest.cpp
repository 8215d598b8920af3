/*
 * GoogleTest cases for the folder-based server and its connection layer, mostly each on a fresh
 * TestServer. They cover how server names are matched, and attaching and detaching work databases
 * copied from the template. They check that damaged, missing and out-of-root files are refused,
 * and that detach is blocked while a live process appears in sysprocesses. They also cover error
 * records and their fixed-layout message, the helpers that count and empty tables, and the unit
 * map.
 */
#include "ScriptedPrompter.h"
#include "TestServer.h"
#include "data/Connections.h"
#include "data/Provisioning.h"
#include "data/Session.h"
#include "data/UnitMap.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::data;

namespace {

// A detached copy of the work template under a new name in the work folder.
void copyTemplate(const test::TestServer& server, const QString& name) {
    const QString from =
        server.root() + QStringLiteral("/ZTK3SVUN/UN/RIBC/DB/C30R_RIBC変換ワーク.");
    const QString to =
        server.root() + QStringLiteral("/ZTK3SVUN/UN/RIBC/DATA/") + name + QLatin1Char('.');
    // Both the data file and the log file are copied. An ASSERT inside this void helper returns
    // only from the helper, not from the calling test.
    for (const char* extension : {"MDF", "LDF"})
        ASSERT_TRUE(QFile::copy(from + QLatin1String(extension), to + QLatin1String(extension)));
}

// Names the same files as copyTemplate writes, but as the program sees them on drive D:, which
// TestServer maps to the server's root.
QString workFile(const QString& name, const char* extension) {
    return QStringLiteral("D:\\ZTK3SVUN\\UN\\RIBC\\DATA\\") + name + QLatin1Char('.') +
           QLatin1String(extension);
}

} // namespace

TEST(FolderServer, ServerNamesResolveLikeTheHostDoes) {
    test::TestServer server;
    // Matching ignores case and full-width forms, so all four spellings open master.
    for (const char* name : {"(local)", "(LOCAL)", "（ＬＯＣＡＬ）", "(Local)"}) {
        Connection connection;
        EXPECT_TRUE(connection.open(QString::fromUtf8(name), QStringLiteral("master"))) << name;
    }
    Connection unknown;
    // An unknown server gives exactly one error record, carrying the provider number, the
    // server-not-found native code and a non-empty source.
    EXPECT_FALSE(unknown.open(QStringLiteral("NOSUCH"), QStringLiteral("master")));
    ASSERT_EQ(unknown.errors().size(), 1);
    EXPECT_EQ(unknown.errors()[0].number, dberror::providerError);
    EXPECT_EQ(unknown.errors()[0].nativeError, dberror::serverNotFound);
    EXPECT_FALSE(unknown.errors()[0].source.isEmpty());
}

TEST(FolderServer, AttachDetachRoundTripKeepsTheData) {
    test::TestServer server;
    const QString name = QStringLiteral("C30R_見積A");
    copyTemplate(server, name);
    DbError error;
    ASSERT_TRUE(AttachDatabase(name, workFile(name, "MDF"), workFile(name, "LDF"), &error))
        << error.description.toStdString();
    EXPECT_TRUE(DatabaseExists(name));
    // A second attach under the same name fails with databaseExists, and the first attach stays in
    // place.
    EXPECT_FALSE(AttachDatabase(name, workFile(name, "MDF"), workFile(name, "LDF"), &error));
    EXPECT_EQ(error.nativeError, dberror::databaseExists);

    ASSERT_TRUE(OpenWorkConnection(name));
    ASSERT_TRUE(workConnection().execute(
        QStringLiteral("INSERT INTO 分類設定TBL (分類コード) VALUES (?)"), {7}));

    // Detach ends this process's idle session; the connection then reports a broken link.
    ASSERT_TRUE(DetachDatabase(name));
    EXPECT_FALSE(DatabaseExists(name));
    // Detach does not reopen the old work connection; its next statement fails with
    // connectionBroken.
    EXPECT_FALSE(workConnection().execute(QStringLiteral("SELECT 1")));
    EXPECT_EQ(workConnection().errors()[0].nativeError, dberror::connectionBroken);
    // No write-ahead file is left beside the data file once detach has finished.
    EXPECT_FALSE(QFile::exists(server.root() + QStringLiteral("/ZTK3SVUN/UN/RIBC/DATA/") + name +
                               QStringLiteral(".MDF-wal")));

    // Attaching the same files again brings back the row holding 7, so the insert reached the
    // files before detach.
    ASSERT_TRUE(AttachDatabase(name, workFile(name, "MDF"), workFile(name, "LDF")));
    ASSERT_TRUE(OpenWorkConnection(name));
    EXPECT_EQ(workConnection()
                  .scalar(QStringLiteral("SELECT 分類コード FROM 分類設定TBL"))
                  .value_or(0)
                  .toInt(),
              7);
}

TEST(FolderServer, RefusesDamagedMissingAndOutsideFiles) {
    test::TestServer server;
    const QString name = QStringLiteral("C30R_壊れ");
    copyTemplate(server, name);
    const QString mdf =
        server.root() + QStringLiteral("/ZTK3SVUN/UN/RIBC/DATA/") + name + QStringLiteral(".MDF");
    {
        // Appending a few bytes to the data file is enough for attach to report damagedDatabase.
        QFile file(mdf);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("tampered");
    }
    DbError error;
    EXPECT_FALSE(AttachDatabase(name, workFile(name, "MDF"), workFile(name, "LDF"), &error));
    EXPECT_EQ(error.nativeError, dberror::damagedDatabase);

    EXPECT_FALSE(AttachDatabase(QStringLiteral("C30R_無い"),
                                workFile(QStringLiteral("C30R_無い"), "MDF"),
                                workFile(QStringLiteral("C30R_無い"), "LDF"), &error));
    EXPECT_EQ(error.nativeError, dberror::fileNotFound);

    // ".." cannot leave the server's root: the path stays inside and names no file there.
    EXPECT_FALSE(AttachDatabase(QStringLiteral("C30R_外"), QStringLiteral("D:\\..\\..\\etc\\x.MDF"),
                                QStringLiteral("D:\\..\\..\\etc\\x.LDF"), &error));
    // localPath gives nullopt for a path outside the server root.
    EXPECT_FALSE(server.server().localPath(QStringLiteral("/etc/passwd")).has_value());

    // Each of these names is refused: one with a slash, one with a backslash, one with a quote,
    // the empty name and "..".
    for (const char* bad : {"a/b", "a\\b", "x\"y", "", ".."})
        EXPECT_FALSE(
            AttachDatabase(QString::fromUtf8(bad), workFile(name, "MDF"), workFile(name, "LDF")))
            << bad;

    EXPECT_FALSE(DetachDatabase(QStringLiteral("C30R_存在しない")));
    // The count stays at 4, so none of the refused attaches left a database behind.
    EXPECT_EQ(server.server().databaseNames().size(), 4);
}

TEST(FolderServer, DetachRefusedWhileAnotherLiveProcessHoldsTheDatabase) {
    test::TestServer server;
    if (server.server().isPostgres())
        GTEST_SKIP() << "a PostgreSQL session is a backend: Sessions.* covers it";
    QProcess holder;
    // A real sleeping process provides a live pid for the sysprocesses row, so detach finds a
    // session of another process on the database.
    holder.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(holder.waitForStarted());
    QSqlQuery query(server.server().catalog());
    query.prepare(
        QStringLiteral("INSERT INTO sysprocesses (pid, dbname, status) VALUES (?, ?, 'sleeping')"));
    query.addBindValue(holder.processId());
    query.addBindValue(names::conversionMaster);
    ASSERT_TRUE(query.exec());

    EXPECT_FALSE(DetachDatabase(names::conversionMaster));
    EXPECT_TRUE(DatabaseExists(names::conversionMaster));

    // Once that pid is dead, its row no longer blocks detach.
    holder.kill();
    holder.waitForFinished();
    EXPECT_TRUE(DetachDatabase(names::conversionMaster)); // the dead process's session is forgotten
}

TEST(Connection, ErrorRecordsCarryTheNumbersCallersTest) {
    test::TestServer server;
    ASSERT_TRUE(OpenMasterConnections());
    Connection& master = masterConnection();
    const QString insert =
        QStringLiteral("INSERT INTO 名称TBL (R2_分類コード, R2_RIBCコード) VALUES (?, ?)");
    ASSERT_TRUE(master.execute(insert, {1, QStringLiteral("01")}));
    EXPECT_TRUE(master.errors().isEmpty());
    // The same key again gives one record, with sqlState 23000 and isDuplicateKey true. The
    // successful insert before it left the list empty.
    EXPECT_FALSE(master.execute(insert, {1, QStringLiteral("01")}));
    ASSERT_EQ(master.errors().size(), 1);
    EXPECT_EQ(master.errors()[0].number, -2147217900);
    EXPECT_TRUE(master.errors()[0].isDuplicateKey());
    EXPECT_EQ(master.errors()[0].sqlState, QStringLiteral("23000"));

    // A constraint that fails while the statement runs is a command error too, not a lost link.
    EXPECT_FALSE(master.execute(insert, {3, QVariant()}));
    // errors()[0] is the record of this call alone; the earlier duplicate-key record is gone.
    EXPECT_EQ(master.errors()[0].number, dberror::commandError);
    EXPECT_FALSE(master.errors()[0].isDuplicateKey());

    EXPECT_FALSE(master.execute(QStringLiteral("SELECT * FROM 無いTBL")));
    EXPECT_EQ(master.errors()[0].number, dberror::commandError);
    EXPECT_FALSE(master.errors()[0].isDuplicateKey());
    // A later good statement empties the error list again.
    EXPECT_TRUE(master.execute(insert, {2, QStringLiteral("01")}));
    EXPECT_TRUE(master.errors().isEmpty());
}

TEST(Connection, StatementsSpanDatabasesThroughQualifiedNames) {
    test::TestServer server;
    ASSERT_TRUE(OpenMasterConnections());
    ASSERT_TRUE(managementConnection().execute(QStringLiteral(
        "INSERT INTO ＲＩＢＣ出力フォルダ (キー, フォルダ名) VALUES (1, 'C:\\out')")));
    Connection& master = masterConnection();
    // Attaching the management database to the master connection makes its tables reachable
    // through qualifiedName. An unknown database name fails.
    ASSERT_TRUE(master.attachDatabase(names::managementMaster));
    const auto folder = master.scalar(
        QStringLiteral("SELECT フォルダ名 FROM ") +
        qualifiedName(names::managementMaster, QStringLiteral("ＲＩＢＣ出力フォルダ")));
    EXPECT_EQ(folder.value_or(QVariant()).toString(), QStringLiteral("C:\\out"));
    EXPECT_FALSE(master.attachDatabase(QStringLiteral("C30R_無い")));
}

TEST(ErrorReport, FixedLayoutThroughTheMessageService) {
    // The message lists the records in order after a header with their count. Each record shows
    // its number, description, source, SQL state and native error, then either its help file and
    // context or "No Help file available". Lines end with CR, and each record ends with an empty
    // line.
    DbError first =
        dberror::make(-2147217900, 2627, QStringLiteral("23000"), QStringLiteral("重複"));
    DbError second = dberror::make(5, 7, QStringLiteral("42000"), QStringLiteral("second"));
    second.source = QStringLiteral("src");
    second.helpFile = QStringLiteral("help.hlp");
    second.helpContext = 12;
    const QString expected =
        QStringLiteral("データベースにエラーが発生しました。(エラー数=2)\r"
                       "Error #-2147217900\r   重複\r   (Source: ") +
        dberror::source() +
        QStringLiteral(
            ")\r   (SQL State: 23000)\r   (NativeError: 2627)\r   No Help file available\r\r"
            "Error #5\r   second\r   (Source: src)\r   (SQL State: 42000)\r   (NativeError: 7)\r"
            "   (HelpFile: help.hlp)\r   (HelpContext: 12)\r\r");

    Connection connection;
    test::ScriptedPrompter prompter;
    setMessageService(&prompter);
    // No step is scripted yet, so any message here would fail the test. With no errors it returns
    // 0.
    EXPECT_EQ(ReportDatabaseErrors(connection), 0);
    connection.addError(first);
    connection.addError(second);
    prompter.expect({.text = expected,
                     .icon = MessageIcon::None,
                     .buttons = MessageButtons::Ok,
                     .title = QStringLiteral("ﾓﾙﾃｨｶ")});
    // The return value is the number of records shown.
    EXPECT_EQ(ReportDatabaseErrors(connection), 2);
    // The service is cleared before prompter goes out of scope, so no later call reaches a
    // destroyed object.
    setMessageService(nullptr);
}

TEST(ServerAdmin, CountUserTableAndDeleteAllRows) {
    test::TestServer server;
    ASSERT_TRUE(OpenMasterConnections());
    Connection& master = masterConnection();
    ASSERT_TRUE(master.execute(QStringLiteral("CREATE VIEW 見るだけ AS SELECT * FROM 単位TBL")));
    // Only tables are counted: 1 for the table, 0 for the view and 0 for a missing name.
    EXPECT_EQ(CountUserTable(master, QStringLiteral("単位TBL")), 1);
    EXPECT_EQ(CountUserTable(master, QStringLiteral("見るだけ")), 0);
    EXPECT_EQ(CountUserTable(master, QStringLiteral("無いTBL")), 0);

    ASSERT_TRUE(master.execute(QStringLiteral("INSERT INTO 単位TBL VALUES (1, 'ｍ2', 'm2')")));
    EXPECT_TRUE(DeleteAllRows(master, QStringLiteral("単位TBL")));
    EXPECT_EQ(master.scalar(QStringLiteral("SELECT COUNT(*) FROM 単位TBL")).value_or(-1).toInt(),
              0);

    test::ScriptedPrompter prompter;
    setMessageService(&prompter);
    // Emptying a missing table reports its error through the message service and returns false.
    // matchPrefix keeps the check from depending on the rest of the text.
    prompter.expect({.text = QStringLiteral(
                         "データベースにエラーが発生しました。(エラー数=1)\rError #-2147217900"),
                     .matchPrefix = true});
    EXPECT_FALSE(DeleteAllRows(master, QStringLiteral("無いTBL")));
    setMessageService(nullptr);
}

TEST(UnitMap, FirstPairInCodeOrderWinsAndUnknownUnitsPassThrough) {
    test::TestServer server;
    ASSERT_TRUE(OpenMasterConnections());
    ASSERT_TRUE(masterConnection().execute(
        QStringLiteral("INSERT INTO 単位TBL VALUES (10, 'ｍ2', 'second'), (2, 'ｍ2', 'm2'), (3, "
                       "'㎡', 'm2'), (4, NULL, 'x')")));
    const auto units = UnitMap::load(masterConnection());
    ASSERT_TRUE(units.has_value());
    // Rows are taken in code order, so code 2 comes before code 10 and its pair wins over
    // "second".
    EXPECT_EQ(units->ribcUnitOf(QStringLiteral("ｍ2")), QStringLiteral("m2"));
    // Lookup is exact: a trailing space finds no pair, and the text comes back unchanged.
    EXPECT_EQ(units->ribcUnitOf(QStringLiteral("ｍ2 ")), QStringLiteral("ｍ2 "));
    // Code 2 also comes before code 3 in the reverse direction, so m2 maps back to ｍ2 rather than
    // ㎡.
    EXPECT_EQ(units->quelmarUnitOf(QStringLiteral("m2")), QStringLiteral("ｍ2"));
    // Code 4 has a NULL unit, so x maps to an empty string.
    EXPECT_EQ(units->quelmarUnitOf(QStringLiteral("x")), QString());
    EXPECT_EQ(units->ribcUnitOf(QStringLiteral("式")), QStringLiteral("式"));
}
