/*
 * Drives the first-start dialog through both of its setup paths, with a scripted prompter
 * answering each message box in the order it is queued. Each test runs in a temporary home, so
 * InstallationUsable reflects only what the dialog created there. The first test checks that a
 * password mismatch and a declined confirmation leave no installation and the dialog open. The
 * second builds a local installation, then strips its servers folder so the same home looks like a
 * second PC, and joins that server.
 */
#include "ScriptedPrompter.h"
#include "TempHome.h"
#include "WindowTest.h"
#include "shell/Installation.h"
#include "shell/ui/dlgFirstStart.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace zelbor;
using namespace zelbor::shell;
using test::control;

namespace {

// Clears the box first so a second call replaces the text rather than appending to it; keyClicks
// sends real key events, so the dialog's own input handling applies.
void type(QWidget& window, const char* name, const QString& text) {
    QLineEdit* edit = control<QLineEdit>(window, name);
    edit->clear();
    QTest::keyClicks(edit, text);
}

void clickCreate(QWidget& window) {
    control<QPushButton>(window, "cmdCreate")->click();
}

} // namespace

TEST(FirstStartWindow, CreatesTheLocalServerOnlyAfterConfirmation) {
    test::TempHome home;
    test::ScriptedPrompter prompter;
    dlgFirstStart window(prompter);
    test::showActive(window);
    // The two password entries differ, so clicking create is expected to raise the mismatch
    // message before any confirmation is asked.
    type(window, "txtPassword", QStringLiteral("pw"));
    type(window, "txtPasswordAgain", QStringLiteral("px"));
    prompter.expect(QStringLiteral("ﾊﾟｽﾜｰﾄﾞが確認と一致しません。"));
    clickCreate(window);

    type(window, "txtPasswordAgain", QStringLiteral("pw"));
    // Answering No to the confirmation must leave no usable installation and keep the dialog
    // visible.
    prompter.expect({QStringLiteral("このPCにインストールとサーバー (local) を作成します。"),
                     MessageAnswer::No, std::nullopt, std::nullopt, std::nullopt, true});
    clickCreate(window);
    EXPECT_FALSE(InstallationUsable());
    EXPECT_TRUE(window.isVisible());

    // Yes is followed by a completion notice answered with Ok; only after both is the dialog
    // accepted.
    prompter.expect({QStringLiteral("このPCにインストールとサーバー (local) を作成します。"),
                     MessageAnswer::Yes, std::nullopt, std::nullopt, std::nullopt, true});
    prompter.expect({QStringLiteral("インストールとサーバー (local) を作成しました。"),
                     MessageAnswer::Ok, std::nullopt, std::nullopt, std::nullopt, true});
    clickCreate(window);
    EXPECT_TRUE(InstallationUsable());
    EXPECT_EQ(window.result(), QDialog::Accepted);
}

TEST(FirstStartWindow, JoinsAnExistingServer) {
    test::TempHome home;
    // A real local installation with its host folder inside the temporary home, so the server
    // folder it reports exists on disk for the join path to find.
    NewInstallation local = defaultNewInstallation();
    local.hostFolder = home.path() + QStringLiteral("/other_c");
    local.adminPassword = QStringLiteral("pw");
    ASSERT_TRUE(CreateLocalInstallation(local).ok);
    // The same home, as a second PC would see it: the host settings and server link gone.
    QDir(home.path() + QStringLiteral("/servers")).removeRecursively();

    test::ScriptedPrompter prompter;
    dlgFirstStart window(prompter);
    test::showActive(window);
    // The join option must be chosen before the server fields are typed; the typed server name
    // reappears in both expected messages.
    control<QRadioButton>(window, "optJoin")->click();
    type(window, "txtServerName", QStringLiteral("SRV"));
    type(window, "txtShareRoot", local.serverFolder);
    prompter.expect({QStringLiteral("サーバー SRV を使うインストールを作成します。"),
                     MessageAnswer::Yes, std::nullopt, std::nullopt, std::nullopt, true});
    prompter.expect({QStringLiteral("サーバー SRV を使うインストールを作成しました。"),
                     MessageAnswer::Ok, MessageIcon::Information, std::nullopt, std::nullopt,
                     true});
    clickCreate(window);
    EXPECT_TRUE(InstallationUsable());
    EXPECT_EQ(window.result(), QDialog::Accepted);
}
