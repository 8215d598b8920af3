/*
 * Finds a VS_VERSIONINFO resource by searching a program file's raw bytes for its UTF-16 key, then
 * reads the file version from the fixed record that follows. makeVersionInfo builds a minimal
 * resource in the same layout, which fixedFileVersion can read back. versionInfoSize and
 * versionInfo each read and search the whole file separately.
 */
#include "platform/VersionInfo.h"

#include "platform/FileServices.h"

#include <QtEndian>

namespace zelbor::platform {

namespace {

// The resource starts with its length, the length of its value and its type (three 16-bit
// words), then the key in UTF-16 with its terminating zero; the value, the fixed record, follows
// at the next 32-bit boundary.
constexpr qsizetype keyOffset = 6;
// The key is 15 UTF-16 characters plus a terminating zero, which makes 32 bytes. 6 + 32 = 38, and
// aligning that to 32 bits gives 40.
constexpr qsizetype valueOffset = 40;
constexpr quint16 fixedRecordSize = 52;
constexpr quint32 fixedRecordSignature = 0xFEEF04BD;

QByteArray key() {
    const QString text = QStringLiteral("VS_VERSION_INFO");
    QByteArray bytes;
    for (const QChar c : text) {
        // Each character is written low byte first, which makes the key UTF-16LE.
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes.append(2, '\0');
}

quint16 word(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 dword(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// Where the resource starts in the file and how long it is.
std::optional<std::pair<qsizetype, quint16>> locate(const QByteArray& file) {
    const QByteArray wanted = key();
    // Every match is tried, because the key text can also appear elsewhere in the file. The first
    // match whose length word fits both the header and the file wins.
    for (qsizetype at = file.indexOf(wanted); at >= 0; at = file.indexOf(wanted, at + 1)) {
        const qsizetype start = at - keyOffset;
        if (start < 0)
            continue;
        const quint16 length = word(file, start);
        if (length >= valueOffset && start + length <= file.size())
            return std::make_pair(start, length);
    }
    return std::nullopt;
}

void appendWord(QByteArray& bytes, quint16 value) {
    char raw[2];
    qToLittleEndian(value, raw);
    bytes.append(raw, 2);
}

void appendDword(QByteArray& bytes, quint32 value) {
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

} // namespace

quint32 versionInfoSize(const QString& path) {
    const auto file = files::readAll(path);
    if (!file)
        return 0;
    const auto found = locate(*file);
    return found ? found->second : 0;
}

std::optional<QByteArray> versionInfo(const QString& path, quint32 size) {
    const auto file = files::readAll(path);
    if (!file)
        return std::nullopt;
    const auto found = locate(*file);
    if (!found)
        return std::nullopt;
    // The result is cut to the smaller of the resource's own length and the requested size.
    return file->mid(found->first, qMin<qsizetype>(found->second, size));
}

std::optional<FileVersion> fixedFileVersion(const QByteArray& info) {
    // The length field at byte 2 must cover the whole record, and the record must begin with its
    // signature.
    if (info.size() < valueOffset + fixedRecordSize || word(info, 2) < fixedRecordSize ||
        dword(info, valueOffset) != fixedRecordSignature)
        return std::nullopt;
    return FileVersion{dword(info, valueOffset + 8), dword(info, valueOffset + 12)};
}

QByteArray makeVersionInfo(quint16 major, quint16 minor, quint16 build, quint16 revision) {
    QByteArray info;
    // The total length is 40 + 52 = 92, and the type word is 0.
    appendWord(info, quint16(valueOffset + fixedRecordSize));
    appendWord(info, fixedRecordSize);
    appendWord(info, 0);
    info.append(key());
    // Zeros pad the 38 bytes of header and key out to the value at byte 40.
    info.append(valueOffset - info.size(), '\0');
    const quint32 ms = quint32(major) << 16 | minor;
    const quint32 ls = quint32(build) << 16 | revision;
    // Six words, 24 bytes, with ms and ls given twice. The remaining 28 bytes of the 52-byte
    // record are zero.
    for (const quint32 value : {fixedRecordSignature, 0x00010000u, ms, ls, ms, ls})
        appendDword(info, value);
    info.append(fixedRecordSize - 24, '\0');
    return info;
}

} // namespace zelbor::platform
