#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace zelbor::test {

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the built zelborctl and collects what it printed; -1 when it did not end by itself.
inline CliRun
zelborctl(const QStringList& arguments,
          const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ZELBORCTL_PATH), arguments);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace zelbor::test
