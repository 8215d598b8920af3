/*
 * Exercises the output-folder dialog against a test server whose drive C is a folder under the
 * server's home. The fixture opens the master connections before each test, routes message boxes
 * to a scripted prompter, and reaches the path box, drive list and folder list by object name. The
 * tests cover the per-user stored folder and its default, refusal of missing or overlong paths
 * while the dialog stays open, a database that refuses the write, an unreadable drive, and the
 * limits on typed paths.
 */
#include "ScriptedPrompter.h"
#include "TestServer.h"
#include "WindowTest.h"
#include "data/Connections.h"
#include "data/Session.h"
#include "platform/DriveMap.h"
#include "shell/OutputFolder.h"
#include "shell/ui/dlgFolder.h"
#include "ui/FolderLists.h"
#include "ui/Messages.h"

#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace zelbor;
using namespace zelbor::shell;
using data::session;
using test::control;

namespace {

// Members are built in declaration order, so the test server exists before the prompter override
// is installed, and the override is removed before the prompter it refers to is destroyed.
class FolderWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(data::OpenMasterConnections()); }

    // Returns a QPointer because the dialog deletes itself after a successful OK; the tests flush
    // deferred deletes and then see the pointer become null, and never delete it themselves.
    QPointer<dlgFolder> open() {
        QPointer<dlgFolder> window = new dlgFolder;
        test::showActive(*window);
        return window;
    }

    static QLineEdit* path(QWidget& window) { return control<QLineEdit>(window, "Text1"); }
    static ui::DriveList* drives(QWidget& window) {
        return control<ui::DriveList>(window, "Drive1");
    }
    static ui::DirectoryList* folders(QWidget& window) {
        return control<ui::DirectoryList>(window, "Dir1");
    }
    static void clickOk(QWidget& window) { control<QPushButton>(window, "cmdOk")->click(); }

    // Finds the single item with exactly this name at any depth and clicks the centre of its row
    // in the viewport, so the dialog receives a real mouse click. A failed ASSERT returns from
    // this helper only, so the calling test carries on.
    static void clickFolder(QWidget& window, const QString& name) {
        ui::DirectoryList* list = folders(window);
        const auto found = list->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        const QRect area = list->visualItemRect(found.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, area.center());
    }

    // Picks the entry whose item data is the drive letter and then emits activated by hand,
    // because setCurrentIndex does not emit it; this mimics a user choosing the drive.
    static void chooseDrive(QWidget& window, QChar letter) {
        ui::DriveList* list = drives(window);
        const int index = list->findData(QVariant(letter));
        ASSERT_GE(index, 0);
        list->setCurrentIndex(index);
        Q_EMIT list->activated(index);
    }

    QString cDrive(const QString& relative) const {
        return server.home().path() + QStringLiteral("/drives/c/") + relative;
    }

    test::TestServer server;
    test::ScriptedPrompter script;
    ui::PrompterOverride use{script};
};

} // namespace

TEST_F(FolderWindow, StoresTheChosenFolderAndShowsItNextTime) {
    // Before any save, the stored folder is the default C:\ZTK3, and the dialog opens on it with
    // drive c: selected.
    EXPECT_EQ(ReadOutputFolder(), QStringLiteral("C:\\ZTK3"));
    QPointer<dlgFolder> window = open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("内訳書交換書式ﾌｧｲﾙ出力ﾌｫﾙﾀﾞ設定"));
    EXPECT_EQ(path(*window)->text(), QStringLiteral("C:\\ZTK3"));
    EXPECT_EQ(drives(*window)->currentText(), QStringLiteral("c:"));
    EXPECT_EQ(folders(*window)->path(), QStringLiteral("C:\\ZTK3"));

    clickFolder(*window, QStringLiteral("UN"));
    EXPECT_EQ(path(*window)->text(), QStringLiteral("C:\\ZTK3\\UN"));
    // The window belongs to the user who opened it.
    session().userNumber = 2;
    // The save goes to user 1, who opened the window, even though the session now names user 2.
    // User 2 still reads the default, and user 1 reads the new folder.
    clickOk(*window);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(ReadOutputFolder(), QStringLiteral("C:\\ZTK3"));
    session().userNumber = 1;
    EXPECT_EQ(ReadOutputFolder(), QStringLiteral("C:\\ZTK3\\UN"));

    window = open();
    EXPECT_EQ(path(*window)->text(), QStringLiteral("C:\\ZTK3\\UN"));
    EXPECT_EQ(folders(*window)->path(), QStringLiteral("C:\\ZTK3\\UN"));
    // Leading and trailing spaces are trimmed before the save. A second save replaces the stored
    // row rather than adding one, as the count of 1 shows.
    path(*window)->setText(QStringLiteral("  C:\\ZTK3\\UN\\SYSTEM "));
    clickOk(*window);
    EXPECT_EQ(ReadOutputFolder(), QStringLiteral("C:\\ZTK3\\UN\\SYSTEM"));
    EXPECT_EQ(data::managementConnection()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM ＲＩＢＣ出力フォルダ"))
                  ->toInt(),
              1);
}

TEST_F(FolderWindow, RefusesMissingAndOverlongFoldersAndKeepsTheWindowOpen) {
    // CP932 counts a kanji as two bytes: "C:\" + 160 + "\" + 90 + 1 = 255 bytes.
    const QString first = QString(80, QChar(u'長'));
    const QString fits = first + QLatin1Char('/') + QString(45, QChar(u'い')) + QLatin1Char('x');
    // With 46 two-byte characters after the separator, the total is 3 + 160 + 1 + 92 = 256 bytes,
    // one over the limit.
    const QString tooLong = first + QLatin1Char('/') + QString(46, QChar(u'い'));
    QDir().mkpath(cDrive(fits));
    QDir().mkpath(cDrive(tooLong));
    const auto windowsForm = [](QString relative) {
        return QStringLiteral("C:\\") + relative.replace(QLatin1Char('/'), QLatin1Char('\\'));
    };

    struct Case {
        QString path;
        QString message;
    };
    // A folder that does not exist, a bare drive root that is reported as missing, and the
    // 256-byte path.
    const Case cases[] = {
        {QStringLiteral("C:\\ZTK3\\NONE"), QStringLiteral("指定されたﾌｫﾙﾀﾞは存在しません。")},
        {QStringLiteral("Q:\\"), QStringLiteral("指定されたﾌｫﾙﾀﾞは存在しません。")},
        {windowsForm(tooLong),
         QStringLiteral("選択したﾌｫﾙﾀﾞのﾊﾟｽ名が長すぎます。ﾊﾟｽ名は255ﾊﾞｲﾄ以内で設定して下さい。")},
    };
    QPointer<dlgFolder> window = open();
    // Each case must raise an error box with its message, keep the dialog open, and leave the
    // stored folder at the default.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        script.expect({.text = c.message, .icon = MessageIcon::Error});
        path(*window)->setText(c.path);
        clickOk(*window);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(ReadOutputFolder(), QStringLiteral("C:\\ZTK3"));
    }

    // A database that refuses the folder leaves the window open without a word.
    path(*window)->setText(windowsForm(fits));
    // With the management connection closed the save fails with no message expected. After the
    // connections are reopened, the same OK saves the 255-byte path, which shows that the limit
    // includes 255.
    data::managementConnection().close();
    clickOk(*window);
    EXPECT_TRUE(window->isVisible());

    ASSERT_TRUE(data::OpenMasterConnections());
    clickOk(*window);
    EXPECT_EQ(ReadOutputFolder(), windowsForm(fits));
}

TEST_F(FolderWindow, DrivesThatCannotBeReadAndTypedPaths) {
    // Maps E as a removable drive pointing at a folder that is never created; refresh makes the
    // new letter appear in the list.
    platform::DriveMap::mapDrive(QLatin1Char('E'), server.home().path() + QStringLiteral("/gone"),
                                 platform::DriveType::Removable);
    QPointer<dlgFolder> window = open();
    drives(*window)->refresh();

    script.expect({.text = QStringLiteral("ﾄﾞﾗｲﾌﾞに接続できませんでした"),
                   .icon = MessageIcon::None,
                   .title = QStringLiteral("確認")});
    // Choosing the unreadable drive shows a notice with no icon and its own title, empties the
    // path box, and leaves the folder list where it was.
    chooseDrive(*window, QLatin1Char('E'));
    EXPECT_TRUE(path(*window)->text().isEmpty());
    EXPECT_EQ(folders(*window)->path(), QStringLiteral("C:\\ZTK3"));

    // Drive D is readable, so the path box shows its root.
    chooseDrive(*window, QLatin1Char('D'));
    EXPECT_EQ(path(*window)->text(), QStringLiteral("D:\\"));

    // Typing stops at 50 characters; an empty path box closes without saving.
    path(*window)->clear();
    path(*window)->setFocus();
    QTest::keyClicks(path(*window), QString(60, QLatin1Char('a')));
    EXPECT_EQ(path(*window)->text().size(), 50);
    path(*window)->setText(QStringLiteral("   "));
    // A path of spaces alone counts as empty, so the dialog closes and deletes itself without
    // changing the stored folder.
    clickOk(*window);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(ReadOutputFolder(), QStringLiteral("C:\\ZTK3"));
}
