#include <gtest/gtest.h>

#ifdef ZELBOR_GUI_TESTS
#include "ui/Fonts.h"

#include <QApplication>
using Application = QApplication;
#else
#include <QCoreApplication>
using Application = QCoreApplication;
#endif

#include <cstring>

// "--server=postgres" (given by CTest to the second run of a suite) puts the test servers on
// PostgreSQL; the argument goes before GoogleTest sees it.
void takeServerArgument(int& argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--server=postgres") != 0)
            continue;
        qputenv("ZELBOR_TEST_SERVER", "postgres");
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        return;
    }
}

int main(int argc, char** argv) {
    takeServerArgument(argc, argv);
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
