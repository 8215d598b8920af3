// The update installer: applies the update disk set it is started from to an installation of the
// main program. One window; the program ends when it closes.
#include "platform/SingleInstance.h"
#include "setup/UpdateInstaller.h"
#include "setup/ui/dlgSetupForm.h"
#include "ui/Fonts.h"
#include "ui/Messages.h"

#include <QApplication>

using namespace zelbor;

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("setup"));

    // Two installers at once would write the same work folder and program files.
    platform::SingleInstance instance(QStringLiteral("setup"));
    if (!instance.acquire()) {
        instance.requestActivation();
        return 0;
    }
    ui::installJapaneseFonts();
    ui::installMessageBoxes();

    setup::dlgSetupForm form(setup::SetupSourceFolder(QCoreApplication::applicationDirPath()));
    QObject::connect(&instance, &platform::SingleInstance::activationRequested, &form, [&form] {
        form.raise();
        form.activateWindow();
    });
    form.show();
    return QApplication::exec();
}
