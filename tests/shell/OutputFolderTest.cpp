/*
 * Tests saving and reading the output folder in the management database of a test server. With no
 * row stored, ReadOutputFolder falls back to C:\ZTK3. Saving stores one row per key and replaces
 * that key's row when it is saved again. Quotes and non-ASCII text survive, a trailing space is
 * trimmed, and a stored blank folder reads back as the default.
 */
#include "shell/OutputFolder.h"

#include "ScriptedPrompter.h"
#include "TestServer.h"
#include "data/Connections.h"
#include "data/Session.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::shell;

TEST(OutputFolder, KeepsOneRowPerUserWhateverItsCharacters) {
    test::TestServer server;
    test::ScriptedPrompter prompter;
    ASSERT_TRUE(data::OpenMasterConnections());
    EXPECT_EQ(ReadOutputFolder(), QStringLiteral("C:\\ZTK3"));

    const QString quoted = QStringLiteral("C:\\O'Neil's 見積");
    // The folder is created first on the mapped C:, so the saved path exists.
    QDir().mkpath(server.home().path() + QStringLiteral("/drives/c/O'Neil's 見積"));
    EXPECT_EQ(SaveOutputFolder(1, quoted + QLatin1Char(' '), prompter), FolderSave::Saved);
    EXPECT_EQ(ReadOutputFolder(), quoted);
    // Saving key 1 a second time replaces its row; key 2's row does not change what is read here.
    EXPECT_EQ(SaveOutputFolder(1, QStringLiteral("C:\\ZTK3\\UN"), prompter), FolderSave::Saved);
    EXPECT_EQ(SaveOutputFolder(2, quoted, prompter), FolderSave::Saved);
    EXPECT_EQ(ReadOutputFolder(), QStringLiteral("C:\\ZTK3\\UN"));
    // A count of 2 after three saves over two keys shows that rows are updated, not added.
    EXPECT_EQ(data::managementConnection()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM ＲＩＢＣ出力フォルダ"))
                  ->toInt(),
              2);

    // A stored empty folder counts as none.
    data::managementConnection().execute(
        QStringLiteral("UPDATE ＲＩＢＣ出力フォルダ SET フォルダ名 = '  ' WHERE キー = 1"));
    EXPECT_EQ(ReadOutputFolder(), QStringLiteral("C:\\ZTK3"));
}
