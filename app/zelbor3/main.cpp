#include "Windows.h"
#include "platform/SingleInstance.h"
#include "shell/Startup.h"
#include "shell/ui/ZelborMain.h"
#include "shell/ui/dlgLogin.h"
#include "ui/Fonts.h"
#include "ui/Messages.h"

#include <QApplication>
#include <cstdio>
#include <optional>

using namespace zelbor;

namespace {

// A second start asks for the program to come to the front: its main menu, or the window in
// use while the main menu is hidden.
void bringToFront(shell::ZelborMain* mainMenu) {
    // Looks for a window in this order: the active modal window, then the visible main menu, then
    // the first visible top-level window.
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

// Answered before any window exists, so it works without a display. The program's own
// parameters are positional; a server named "--help" or "--version" cannot be started this way.
std::optional<int> answerInformationRequest(int argc, char** argv) {
    // Only a single argument is looked at; "zelbor3 --help x" starts the program normally.
    if (argc != 2)
        return std::nullopt;
    const QByteArray argument(argv[1]);
    if (argument == "--version") {
        std::printf("zelbor3 %s\n", ZELBOR_VERSION);
        return 0;
    }
    // -h is taken as a request for help, but there is no short form for the version.
    if (argument != "--help" && argument != "-h")
        return std::nullopt;
    std::fputs(
        "Usage: zelbor3 [SERVER USER [IMPORT [UNUSED]]]\n"
        "The RIBC code conversion program for QUELMAR estimates: converts a project's breakdown\n"
        "into a work database, assigns RIBC composite unit-price codes from the conversion\n"
        "masters, and writes the breakdown exchange workbook or a CSV list.\n"
        "\n"
        "Without parameters the login window opens. With a server name and a user number the\n"
        "user is logged in without the login window; a third parameter other than 0 opens the\n"
        "project import window instead of the main menu.\n"
        "\n"
        "  SERVER     database server name, \"(local)\" for this PC's server\n"
        "  USER       user number in the host's user directory\n"
        "  IMPORT     0 for the main menu (default), any other number for the import window\n"
        "  --help     show this help and end\n"
        "  --version  show the product version and end\n"
        "\n"
        "Environment: ZTK_HOME is the folder of the installation's drive map, settings and\n"
        "server links (default $XDG_DATA_HOME/ztk).\n",
        stdout);
    // Returns 0 after printing the help, so main ends before any window exists.
    return 0;
}

} // namespace

// Starts the program: answers help and version requests before Qt exists, then keeps a single
// running instance. It runs the start-up sequence through shell::Main with a login dialog
// callback, then hands over to ProgramWindows and the event loop. The activation handler reads the
// windows pointer, which is set only after start-up, so a request before then brings forward any
// visible window rather than the main menu.
int main(int argc, char** argv) {
    if (const auto answered = answerInformationRequest(argc, argv))
        return *answered;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zelbor3"));
    QApplication::setApplicationVersion(QStringLiteral(ZELBOR_VERSION));

    platform::SingleInstance instance(QStringLiteral("zelbor3"));
    if (!instance.acquire()) {
        instance.requestActivation();
        return 0;
    }
    // Stays null through the login, and is set once the program windows exist.
    app::ProgramWindows* windows = nullptr;
    QObject::connect(&instance, &platform::SingleInstance::activationRequested, &application,
                     [&windows] { bringToFront(windows ? windows->mainMenu() : nullptr); });

    ui::installJapaneseFonts();
    ui::installMessageBoxes();

    const QString programFolder =
        shell::LocateProgramFolder(QCoreApplication::applicationDirPath());
    // The arguments are joined with spaces into one command line for the start-up sequence; for
    // example, SERVER USER 1 becomes "SERVER USER 1".
    const QString commandLine = QCoreApplication::arguments().mid(1).join(QLatin1Char(' '));
    shell::StartupServices services{ui::messages(), [&programFolder] {
                                        shell::dlgLogin login(programFolder);
                                        return login.exec() == QDialog::Accepted;
                                    }};
    const shell::StartupTarget target = shell::Main(programFolder, commandLine, services);
    // End means nothing more is to be shown, and the program exits with status 0.
    if (target == shell::StartupTarget::End)
        return 0;

    // Lives on the stack through the event loop, so the main menu it owns stays alive until exec
    // returns.
    app::ProgramWindows programWindows;
    windows = &programWindows;
    if (!programWindows.open(target))
        return 1;
    return QApplication::exec();
}
