// Opens each window of the program against a demo installation, offscreen, and saves a PNG of
// each for review: zelbor_screenshots DEMO_HOME OUTPUT_FOLDER
#include "MasterWindows.h"
#include "data/Session.h"
#include "platform/Home.h"
#include "shell/Startup.h"
#include "shell/ui/ZelborMain.h"
#include "shell/ui/dlgAbout.h"
#include "shell/ui/dlgExclusiveClear.h"
#include "shell/ui/dlgFolder.h"
#include "shell/ui/dlgLogin.h"
#include "ui/Fonts.h"
#include "ui/Messages.h"
#include "ui/Screenshot.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTextStream>

using namespace zelbor;

namespace {

const QString demoUser = QStringLiteral("管理者");
const QString demoPassword = QStringLiteral("admin");

// No window should have anything to say while the demo is shown; whatever it says is printed
// and makes the run fail.
class ReportingPrompter : public Prompter {
public:
    MessageAnswer ask(const Message& message) override {
        QTextStream(stderr) << "message: " << message.text << Qt::endl;
        ++count;
        return message.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }
    int count = 0;
};

class Shooter {
public:
    explicit Shooter(QString folder) : folder_(std::move(folder)) {}

    void save(QWidget& widget, const QString& name) {
        const QString path = folder_ + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!ui::saveScreenshot(widget, path)) {
            QTextStream(stderr) << "cannot write " << path << Qt::endl;
            failed = true;
            return;
        }
        QTextStream(stdout) << path << Qt::endl;
    }

    // A menu of the menu bar, opened below it.
    void saveMenu(shell::ZelborMain& mainMenu, const QString& menuName, const QString& name) {
        auto* menu = mainMenu.findChild<QMenu*>(menuName);
        if (!menu) {
            failed = true;
            return;
        }
        menu->popup(mainMenu.mapToGlobal(QPoint(0, mainMenu.menuBar()->height())));
        save(*menu, name);
        menu->hide();
    }

    bool failed = false;

private:
    QString folder_;
};

bool logIn(Shooter& shooter) {
    const QString programFolder = QStringLiteral("C:\\ZTK3\\UN\\SYSTEM");
    shell::StartupServices services{
        ui::messages(), [&] {
            shell::dlgLogin login(programFolder);
            shooter.save(login, QStringLiteral("login-empty"));
            login.findChild<QComboBox*>(QStringLiteral("cmbSrv"))
                ->setEditText(QStringLiteral("(local)"));
            login.validateServerBox();
            auto* users = login.findChild<QComboBox*>(QStringLiteral("cmbLogin"));
            users->setCurrentIndex(users->findText(demoUser));
            login.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(demoPassword);
            shooter.save(login, QStringLiteral("login"));
            login.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
            return login.result() == QDialog::Accepted;
        }};
    return shell::Main(programFolder, QString(), services) == shell::StartupTarget::MainMenu;
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        QTextStream(stderr) << "usage: zelbor_screenshots DEMO_HOME OUTPUT_FOLDER" << Qt::endl;
        return 2;
    }
    platform::setZtkHome(arguments[1]);
    ui::installJapaneseFonts();
    ReportingPrompter prompter;
    ui::PrompterOverride quiet(prompter);
    Shooter shooter(arguments[2]);

    if (!logIn(shooter))
        return 1;
    {
        shell::dlgExclusiveClear clearing(data::session().userName);
        shooter.save(clearing, QStringLiteral("lock-clearing"));
    }
    shell::ZelborMain mainMenu;
    shooter.save(mainMenu, QStringLiteral("main-menu"));
    mainMenu.show();
    shooter.saveMenu(mainMenu, QStringLiteral("mnuConversion"),
                     QStringLiteral("main-menu-conversion"));
    shooter.saveMenu(mainMenu, QStringLiteral("mnuMasters"), QStringLiteral("main-menu-masters"));
    shooter.saveMenu(mainMenu, QStringLiteral("mnuOptions"), QStringLiteral("main-menu-options"));
    {
        shell::dlgAbout about(&mainMenu);
        shooter.save(about, QStringLiteral("version"));
    }
    {
        shell::dlgFolder folder(&mainMenu);
        folder.setAttribute(Qt::WA_DeleteOnClose, false);
        shooter.save(folder, QStringLiteral("folder"));
    }
    screenshots::shootMasterWindows(
        [&shooter](QWidget& window, const QString& name) { shooter.save(window, name); });
    mainMenu.close();
    return shooter.failed || prompter.count > 0 ? 1 : 0;
}
