#pragma once

#include <QString>
#include <QTemporaryDir>
#include <ostream>

// Readable QString values in test failure messages.
void PrintTo(const QString& text, std::ostream* out);

namespace zelbor::test {

// A fresh $ZTK_HOME for one test, removed afterwards; the previous value comes back. The session
// bus is hidden for as long, so no test reaches the desktop's real key store.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return dir_.path(); }

    // A folder below the home, created; handy as the target of a drive letter.
    QString makeFolder(const QString& relative) const;

    // Maps the letter to a new folder below the home and returns the folder.
    QString mapDrive(QChar letter, const QString& type = QStringLiteral("fixed")) const;

private:
    QTemporaryDir dir_;
    QByteArray previous_;
    bool hadPrevious_;
    QByteArray previousBus_;
    bool hadBus_;
};

// Absolute path of a file in tests/fixtures.
QString fixturePath(const QString& name);

// Writes bytes to a native path, creating the folders on the way.
void writeFile(const QString& path, const QByteArray& contents);
QByteArray readFile(const QString& path);

// Bytes that no packer can shrink, the same for the same seed.
QByteArray randomBytes(qsizetype size, quint32 seed = 1);

// The path with its existing part's links resolved, for comparing paths.
QString canonical(const QString& path);

} // namespace zelbor::test
