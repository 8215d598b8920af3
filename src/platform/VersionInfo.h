#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The version information a program file carries (its VS_VERSIONINFO resource), read from the
// file itself: the host's executables are compared by it.
namespace zelbor::platform {

struct FileVersion {
    quint32 fileVersionMS = 0; // major << 16 | minor
    quint32 fileVersionLS = 0; // build << 16 | revision

    quint16 minor() const { return quint16(fileVersionMS & 0xFFFF); }
};

// The size in bytes of the file's version information; 0 when it has none or cannot be read.
quint32 versionInfoSize(const QString& path);

// The file's version information, at most `size` bytes of it; nullopt when there is none or the
// file cannot be read.
std::optional<QByteArray> versionInfo(const QString& path, quint32 size);

// The fixed file-version record of version information; nullopt when it holds none.
std::optional<FileVersion> fixedFileVersion(const QByteArray& info);

// Version information with that file version, as a file of its own would carry it (the demo's
// and the tests' stand-ins for the host's executables).
QByteArray makeVersionInfo(quint16 major, quint16 minor, quint16 build, quint16 revision);

} // namespace zelbor::platform
