#include <gtest/gtest.h>

#ifdef ZELBOR_GUI_TESTS
#include "ui/Fonts.h"

#include <QApplication>
using Application = QApplication;
#else
#include <QCoreApplication>
using Application = QCoreApplication;
#endif

int main(int argc, char** argv) {
#ifdef ZELBOR_GUI_TESTS
    // Offscreen unless a platform is asked for, also when CTest lists the tests at build time.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    Application application(argc, argv);
#ifdef ZELBOR_GUI_TESTS
    zelbor::ui::installJapaneseFonts(); // windows render as the program shows them
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
