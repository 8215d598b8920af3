/*
 * Tests the login dialog and the lock-clearing dialog against a test server whose (local) server
 * lists three users. Locks are read back from LOCKTBL as (user number, database, status) tuples,
 * so a test can compare the whole table before and after an action. Each test starts with no
 * logged-in user in the session. Message boxes go to a scripted prompter whose expectations are
 * queued before the action that raises them. A successful login takes lock records, rewrites the
 * remembered server list and the selected server, and writes the version to Zelbor.ini; a refused
 * login must leave all of these untouched.
 */
#include "ScriptedPrompter.h"
#include "TestServer.h"
#include "WindowTest.h"
#include "data/Connections.h"
#include "data/FolderServer.h"
#include "data/Session.h"
#include "data/Users.h"
#include "platform/IniFile.h"
#include "platform/SecretStore.h"
#include "platform/SettingsStore.h"
#include "shell/ui/dlgExclusiveClear.h"
#include "shell/ui/dlgLogin.h"
#include "ui/Messages.h"

#include <QComboBox>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

using namespace zelbor;
using namespace zelbor::shell;
using data::session;
using platform::SettingsStore;
using test::control;

namespace {

// Key under which both the settings store and the secret store keep this program's values.
const QString app = QStringLiteral("ZTK3\\UN");
// The dialog's program folder; zelborIni reads the file the dialog writes here through the test
// server's drive c folder.
const QString programFolder = QStringLiteral("C:\\ZTK3\\UN\\SYSTEM");

using Locks = QList<std::tuple<qint32, QString, qint16>>;

// Reads every lock through the data layer, and treats a failed read as an empty table.
Locks locks() {
    Locks result;
    for (const data::LockRecord& lock : data::ReadAllLocks().value_or(QList<data::LockRecord>()))
        result.append({lock.userNumber, lock.database, lock.status});
    return result;
}

// Inserts a row straight into LOCKTBL with an empty editing level; an empty database name marks a
// login record. A failed ASSERT returns from this helper only.
void addLock(qint32 user, const QString& database, qint16 status) {
    ASSERT_TRUE(data::hostUserConnection().execute(
        QStringLiteral(
            "INSERT INTO LOCKTBL (使用者NO, 使用DB, 使用状況, 編集階層) VALUES (?, ?, ?, '')"),
        {user, database, status}));
}

// A server without one of the program's databases: not on the server, no files to attach.
void removeDatabase(const QString& database) {
    // The file paths are read before the detach because they are needed afterwards to delete the
    // files, so nothing is left that the server could reattach.
    const auto server = data::FolderServer::find(QStringLiteral("(local)"));
    ASSERT_TRUE(server);
    const auto files = server->databaseFiles(database);
    ASSERT_TRUE(files && data::DetachDatabase(database));
    QFile::remove(files->data);
    QFile::remove(files->log);
}

class LoginWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // A window opens with no session of its own yet: start-up leaves only the host paths.
        session().userNumber = -1;
    }

    std::unique_ptr<dlgLogin> open() {
        auto window = std::make_unique<dlgLogin>(programFolder);
        test::showActive(*window);
        return window;
    }

    QComboBox* servers(dlgLogin& window) { return control<QComboBox>(window, "cmbSrv"); }
    QComboBox* users(dlgLogin& window) { return control<QComboBox>(window, "cmbLogin"); }
    QLineEdit* password(dlgLogin& window) { return control<QLineEdit>(window, "txtPassword"); }

    // Types into the server box and moves on to the password box, as a person does.
    void enterServer(dlgLogin& window, const QString& text) {
        servers(window)->setFocus();
        QApplication::processEvents();
        servers(window)->setEditText(text);
        password(window)->setFocus();
        QApplication::processEvents();
    }

    // findText gives -1 for a name that is not listed, and setting index -1 leaves no user
    // selected.
    void fill(dlgLogin& window, const QString& user, const QString& pass) {
        enterServer(window, QStringLiteral("(local)"));
        users(window)->setCurrentIndex(users(window)->findText(user));
        password(window)->setText(pass);
    }

    void clickOK(dlgLogin& window) { control<QPushButton>(window, "cmdOK")->click(); }

    // Refused logins expect this text to be empty.
    QString zelborIni() const {
        return QString::fromLatin1(test::readFile(
            server.home().path() + QStringLiteral("/drives/c/ZTK3/UN/SYSTEM/Zelbor.ini")));
    }

    test::TestServer server;
    test::ScriptedPrompter script;
    ui::PrompterOverride use{script};
};

} // namespace

// With no ServerGroup entries, (local) is the only server offered and is already stored as the
// selected server. No users are listed until the server box is left.
TEST_F(LoginWindow, WithoutRememberedServersOffersTheLocalServer) {
    auto window = open();
    ASSERT_EQ(servers(*window)->count(), 1);
    EXPECT_EQ(servers(*window)->currentText(), QStringLiteral("(local)"));
    EXPECT_EQ(SettingsStore::value(app, QStringLiteral("Config"), QStringLiteral("SelectServer")),
              QStringLiteral("(local)"));
    EXPECT_EQ(users(*window)->count(), 0);
    EXPECT_EQ(control<QComboBox>(*window, "CmbVer")->currentText(), QStringLiteral("Ver.3"));
}

TEST_F(LoginWindow, ChecksTheServerOnlyWhenItsTextChanged) {
    auto window = open();
    enterServer(*window, QStringLiteral("(local)"));
    // Leaving the box with (local) loads three users; index 1 is user number 2.
    ASSERT_EQ(users(*window)->count(), 3);
    EXPECT_EQ(users(*window)->itemText(1), QStringLiteral("山田"));
    users(*window)->setCurrentIndex(1);
    password(*window)->setText(QStringLiteral("yamada"));

    // Leaving the box again with the same text keeps the choice.
    enterServer(*window, QStringLiteral("(local)"));
    EXPECT_EQ(users(*window)->currentIndex(), 1);
    EXPECT_EQ(password(*window)->text(), QStringLiteral("yamada"));

    script.expect({.text = QStringLiteral("指定したサーバーは、接続できません。"),
                   .icon = MessageIcon::Error});
    // An unreachable server raises an error, clears the user list, password and server text, and
    // puts focus back on the server box.
    enterServer(*window, QStringLiteral("NOWHERE"));
    EXPECT_EQ(users(*window)->count(), 0);
    EXPECT_TRUE(password(*window)->text().isEmpty());
    EXPECT_TRUE(servers(*window)->currentText().isEmpty());
    EXPECT_TRUE(servers(*window)->hasFocus());

    enterServer(*window, QStringLiteral("(LOCAL)"));
    EXPECT_EQ(users(*window)->count(), 3);
    EXPECT_EQ(session().serverDrive, QStringLiteral("D:\\"));

    // On the way to the cancel button nothing is checked.
    servers(*window)->setFocus();
    servers(*window)->setEditText(QStringLiteral("NOWHERE"));
    control<QPushButton>(*window, "cmdCancel")->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(users(*window)->count(), 3);
}

TEST_F(LoginWindow, RefusesAndLeavesNothingBehind) {
    // what names the case in the trace. arrange runs before the dialog opens and changes the
    // server's data so the login must fail.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString server;
        QString user;
        QString password;
        QString message;
        int times = 1; // a server refused when the box is left is refused again by OK
    };
    const QString local = QStringLiteral("(local)");
    const QString wrongLogin =
        QStringLiteral("ユーザー名かパスワードが正しくありません。もう一度入力してください．");
    // In the lock cases, user 2's own login row refuses user 2, and user 3 holding a master with
    // status 15 or 16 refuses the login with a message naming that master. The removed database is
    // last because the loop never restores it.
    const Case cases[] = {
        {"empty server box", [] {}, QString(), QString(), QString(),
         QStringLiteral("サーバーが指定されていません。")},
        {"share missing",
         [] {
             data::hostUserConnection().execute(
                 QStringLiteral("UPDATE BASETBL SET ServerDrive = 'Q:\\'"));
         },
         local, QString(), QString(),
         QStringLiteral("指定したサーバーは、'ZTK3SVUN'が共有されていないか、存在しません。"), 2},
        {"no user chosen", [] {}, local, QString(), QString(),
         QStringLiteral("ﾛｸﾞｲﾝ名が指定されていません。")},
        {"wrong password", [] {}, local, QStringLiteral("山田"), QStringLiteral("admin"),
         wrongLogin},
        {"apostrophe in the name",
         [] {
             // The stored name escapes the apostrophe as O''Neil; logging in as O'Neil with
             // password x is still expected to be refused with the wrong-login message.
             data::hostUserConnection().execute(
                 QStringLiteral("INSERT INTO USERTBL (NO, USERNAME, PASSWORD, AUTHORITY) VALUES "
                                "(4, 'O''Neil', 'x', '0')"));
         },
         local, QStringLiteral("O'Neil"), QStringLiteral("x"), wrongLogin},
        {"still logged in", [] { addLock(2, QString(), 0); }, local, QStringLiteral("山田"),
         QStringLiteral("yamada"),
         QStringLiteral("入力したﾛｸﾞｲﾝ名は使用中です。もう一度入力してください !")},
        {"master save elsewhere", [] { addLock(3, data::names::conversionMaster, 15); }, local,
         QStringLiteral("山田"), QStringLiteral("yamada"),
         QStringLiteral("複合単価名称マスターは他ユーザーが保存､読込処理中です.")},
        {"master load elsewhere", [] { addLock(3, data::names::managementMaster, 16); }, local,
         QStringLiteral("山田"), QStringLiteral("yamada"),
         QStringLiteral("管理情報マスターは他ユーザーが保存､読込処理中です.")},
        {"program databases missing", [] { removeDatabase(data::names::conversionMaster); }, local,
         QString(), QString(),
         QStringLiteral("指定したサーバーにはＲＩＢＣ変換システムのサーバーシステムがセットアップさ"
                        "れていません。"),
         2},
    };
    // before is taken after arrange, so locks a case adds itself form the baseline, and a refused
    // login may neither add nor remove any.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const Locks before = locks();
        for (int i = 0; i < c.times; ++i)
            script.expect({.text = c.message, .icon = MessageIcon::Error});
        auto window = open();
        enterServer(*window, c.server);
        users(*window)->setCurrentIndex(users(*window)->findText(c.user));
        password(*window)->setText(c.password);
        clickOK(*window);

        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->result(), QDialog::Rejected);
        EXPECT_EQ(locks(), before);
        EXPECT_TRUE(SettingsStore::sectionValues(app, QStringLiteral("ServerGroup")).isEmpty());
        EXPECT_EQ(SettingsStore::value(app, QStringLiteral("Config"), QStringLiteral("SelectUser")),
                  QString());
        EXPECT_TRUE(zelborIni().isEmpty());
        EXPECT_FALSE(session().loginRecordsTaken);
        data::hostUserConnection().execute(QStringLiteral("DELETE FROM LOCKTBL"));
        data::hostUserConnection().execute(
            QStringLiteral("UPDATE BASETBL SET ServerDrive = 'D:\\'"));
    }
}

TEST_F(LoginWindow, LoginTakesTheRecordsAndRemembersServerUserAndVersion) {
    int number = 0;
    for (const char* name : {"ALPHA", "(local)", "GAMMA"})
        SettingsStore::setValue(app, QStringLiteral("ServerGroup"),
                                QStringLiteral("ServerName%1").arg(++number), QLatin1String(name));
    SettingsStore::setValue(app, QStringLiteral("Config"), QStringLiteral("SelectServer"),
                            QStringLiteral("GAMMA"));
    auto window = open();
    ASSERT_EQ(servers(*window)->count(), 3);
    // The remembered GAMMA is preselected at index 2.
    EXPECT_EQ(servers(*window)->currentIndex(), 2);

    servers(*window)->setCurrentIndex(1);
    fill(*window, QStringLiteral("山田"), QStringLiteral("yamada"));
    clickOK(*window);

    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(session().userNumber, 2);
    EXPECT_EQ(session().userName, QStringLiteral("山田"));
    EXPECT_EQ(session().serverName, QStringLiteral("(local)"));
    EXPECT_EQ(session().serverRoot, QStringLiteral("D:\\"));
    EXPECT_TRUE(session().loginRecordsTaken);
    // The login takes two rows for user 2: the plain login row with status 0 and a second row with
    // status 64.
    EXPECT_EQ(locks(), (Locks{{2, QString(), 0}, {2, QString(), 64}}));

    using Values = QList<QPair<QString, QString>>;
    // The chosen server moves to the front as ServerName1 and ALPHA follows, but GAMMA is stored
    // under ServerName4, so the saved keys need not run in sequence.
    EXPECT_EQ(SettingsStore::sectionValues(app, QStringLiteral("ServerGroup")),
              (Values{{QStringLiteral("ServerName1"), QStringLiteral("(local)")},
                      {QStringLiteral("ServerName2"), QStringLiteral("ALPHA")},
                      {QStringLiteral("ServerName4"), QStringLiteral("GAMMA")}}));
    EXPECT_EQ(SettingsStore::value(app, QStringLiteral("Config"), QStringLiteral("SelectServer")),
              QStringLiteral("(local)"));
    // The path is built from programFolder with Windows separators and names the same file that
    // zelborIni reads through the test drive.
    EXPECT_EQ(platform::ReadPrivateProfileString(QStringLiteral("Version"), QStringLiteral("Ver"),
                                                 QString(),
                                                 programFolder + QStringLiteral("\\Zelbor.ini")),
              QStringLiteral("0"));

    // The next login window offers the same server and user.
    auto next = open();
    EXPECT_EQ(servers(*next)->currentText(), QStringLiteral("(local)"));
    enterServer(*next, QStringLiteral("(local)"));
    EXPECT_EQ(users(*next)->currentText(), QStringLiteral("山田"));
}

TEST_F(LoginWindow, ALoginLeftBehindIsRefusedUntilItsRecordsAreCleared) {
    addLock(2, QString(), 0);
    addLock(2, QString(), 64);
    // User 3's status-64 row on a master does not stop the final login, unlike the status 15 and
    // 16 rows in the refusal cases.
    addLock(3, data::names::conversionMaster, 64);
    auto window = open();
    fill(*window, QStringLiteral("山田"), QStringLiteral("yamada"));
    script.expect(QStringLiteral("入力したﾛｸﾞｲﾝ名は使用中です。もう一度入力してください !"));
    clickOK(*window);
    ASSERT_EQ(window->result(), QDialog::Rejected);
    EXPECT_TRUE(users(*window)->hasFocus());

    // The handler is registered before the click because the clearing dialog is modal and the
    // click returns only after it closes. It lists the all-records entry first and preselects the
    // user from the login dialog.
    test::whenModalOpens([](QWidget& clearing) {
        EXPECT_EQ(clearing.objectName(), QStringLiteral("dlgExclusiveClear"));
        auto* list = control<QComboBox>(clearing, "cmbLogin");
        EXPECT_EQ(list->itemText(0), QStringLiteral("全ての排他情報"));
        EXPECT_EQ(list->currentText(), QStringLiteral("山田"));
        control<QPushButton>(clearing, "cmdOK")->click();
    });
    script.expect({.text = QStringLiteral("ﾛｸﾞｲﾝ [山田] の排他情報をｸﾘｱします。よろしいですか？"),
                   .answer = MessageAnswer::Yes,
                   .icon = MessageIcon::Question,
                   .buttons = MessageButtons::YesNo});
    control<QPushButton>(*window, "cmdExclusive")->click();
    // Only user 2's rows are cleared; user 3's row stays.
    EXPECT_EQ(locks(), (Locks{{3, data::names::conversionMaster, 64}}));

    clickOK(*window);
    EXPECT_EQ(window->result(), QDialog::Accepted);
}

TEST_F(LoginWindow, LockClearingNeedsAUserAndAsksFirst) {
    auto window = open();
    enterServer(*window, QStringLiteral("(local)"));
    users(*window)->setCurrentIndex(-1);
    script.expect(QStringLiteral("ﾛｸﾞｲﾝ名が指定されていません。"));
    // With no user selected, clearing is refused with the no-login-name message and focus moves to
    // the user box.
    control<QPushButton>(*window, "cmdExclusive")->click();
    EXPECT_TRUE(users(*window)->hasFocus());

    addLock(1, QString(), 0);
    addLock(2, QString(), 64);
    addLock(3, data::names::managementMaster, 16);
    const Locks all = locks();
    // Opened for a name that is not a user, the list holds the all-records entry plus the three
    // users with nothing selected, so the first OK asks for a choice.
    dlgExclusiveClear clearing(QStringLiteral("nobody"));
    auto* list = control<QComboBox>(clearing, "cmbLogin");
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(list->currentIndex(), -1);
    script.expect(QStringLiteral("ﾛｸﾞｲﾝ名を選択して下さい。"));
    control<QPushButton>(clearing, "cmdOK")->click();

    list->setCurrentIndex(0);
    // Index 0 clears everyone's rows. Declining keeps every row and rejects the dialog; accepting
    // empties the table.
    script.expect({.text = QStringLiteral("システム全体の排他情報をｸﾘｱします。よろしいですか？"),
                   .answer = MessageAnswer::No});
    control<QPushButton>(clearing, "cmdOK")->click();
    EXPECT_EQ(clearing.result(), QDialog::Rejected);
    EXPECT_EQ(locks(), all);

    script.expect({.text = QStringLiteral("システム全体の排他情報をｸﾘｱします。よろしいですか？"),
                   .answer = MessageAnswer::Yes});
    control<QPushButton>(clearing, "cmdOK")->click();
    EXPECT_EQ(clearing.result(), QDialog::Accepted);
    EXPECT_TRUE(locks().isEmpty());
}

TEST_F(LoginWindow, TheHiddenPromptKeepsTheSaPasswordSecret) {
    // Registers the handler, then presses Ctrl+Alt+S with focus on the picture label, which opens
    // the sa password prompt; the handler checks that the prompt masks what is typed.
    const auto answer = [](dlgLogin& window, std::function<void(QInputDialog&)> act) {
        test::whenModalOpens([act](QWidget& modal) {
            auto* box = qobject_cast<QInputDialog*>(&modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->labelText(), QStringLiteral("'sa'のパスワードを入力して下さい。"));
            EXPECT_EQ(box->textEchoMode(), QLineEdit::Password);
            act(*box);
        });
        auto* picture = control<QLabel>(window, "Picture1");
        picture->setFocus();
        QTest::keyClick(picture, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    };
    // Reads from the secret store, not the settings store.
    const auto stored = [] {
        return platform::SecretStore::value(app, QStringLiteral("Config"),
                                            QStringLiteral("saPassWord"));
    };

    answer(*open(), [](QInputDialog& box) {
        EXPECT_TRUE(box.textValue().isEmpty());
        box.setTextValue(QStringLiteral("Sa-Secret1"));
        box.accept();
    });
    EXPECT_EQ(session().saPassword, QStringLiteral("Sa-Secret1"));
    EXPECT_EQ(stored(), QStringLiteral("Sa-Secret1"));
    // The password must not appear anywhere in the settings file.
    EXPECT_FALSE(test::readFile(SettingsStore::filePath(app)).contains("Sa-Secret1"));

    session().saPassword.clear();
    auto window = open();
    // Opening a dialog loads the stored password back into the session, and the prompt is
    // prefilled with it.
    EXPECT_EQ(session().saPassword, QStringLiteral("Sa-Secret1"));
    answer(*window, [](QInputDialog& box) {
        EXPECT_EQ(box.textValue(), QStringLiteral("Sa-Secret1"));
        box.reject();
    });
    // Cancelling the prompt clears the password from both the session and the secret store.
    EXPECT_TRUE(session().saPassword.isEmpty());
    EXPECT_TRUE(stored().isEmpty());
}
