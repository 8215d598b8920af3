#include "shell/ui/ProgramIcon.h"

#include <QDir>
#include <cstdio>

// Writes the program's icon as the desktop's icon theme wants it:
// <folder>/<n>x<n>/apps/<name>.png for every size the menus and launchers ask for.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: zelbor_icon_export FOLDER NAME\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString sizeFolder = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
        if (!QDir().mkpath(sizeFolder) ||
            !zelbor::shell::programIconImage(size).save(sizeFolder + QLatin1Char('/') + name +
                                                        QStringLiteral(".png"))) {
            std::fprintf(stderr, "cannot write the %d pixel icon into %s\n", size, argv[1]);
            return 1;
        }
    }
    return 0;
}
