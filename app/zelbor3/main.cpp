#include "Windows.h"
#include "platform/SingleInstance.h"
#include "shell/Startup.h"
#include "shell/ui/ZelborMain.h"
#include "shell/ui/dlgLogin.h"
#include "ui/Fonts.h"
#include "ui/Messages.h"

#include <QApplication>

using namespace zelbor;

namespace {

// A second start asks for the program to come to the front: its main menu, or the window in
// use while the main menu is hidden.
void bringToFront(shell::ZelborMain* mainMenu) {
    QWidget* window = QApplication::activeModalWidget();
    if (!window && mainMenu && mainMenu->isVisible())
        window = mainMenu;
    for (QWidget* candidate : QApplication::topLevelWidgets()) {
        if (!window && candidate->isVisible())
            window = candidate;
    }
    if (!window)
        return;
    window->raise();
    window->activateWindow();
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zelbor3"));
    QApplication::setApplicationVersion(QStringLiteral(ZELBOR_VERSION));

    platform::SingleInstance instance(QStringLiteral("zelbor3"));
    if (!instance.acquire()) {
        instance.requestActivation();
        return 0;
    }
    app::ProgramWindows* windows = nullptr;
    QObject::connect(&instance, &platform::SingleInstance::activationRequested, &application,
                     [&windows] { bringToFront(windows ? windows->mainMenu() : nullptr); });

    ui::installJapaneseFonts();
    ui::installMessageBoxes();

    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString commandLine = QCoreApplication::arguments().mid(1).join(QLatin1Char(' '));
    shell::StartupServices services{ui::messages(), [&programFolder] {
                                        shell::dlgLogin login(programFolder);
                                        return login.exec() == QDialog::Accepted;
                                    }};
    const shell::StartupTarget target = shell::Main(programFolder, commandLine, services);
    if (target == shell::StartupTarget::End)
        return 0;

    app::ProgramWindows programWindows;
    windows = &programWindows;
    if (!programWindows.open(target))
        return 1;
    return QApplication::exec();
}
