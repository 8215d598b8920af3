/*
 * Keeps an INI file as its list of text lines and edits those lines in place. load splits the
 * decoded text into lines_. value, sectionValues, setValue and removeSection locate a section as
 * the span from its header to the next header. save writes lines_ back with CR LF ends through a
 * temporary file. The profile-string functions resolve a Windows-form path and do a whole-file
 * load, change and save on each call.
 */
#include "platform/IniFile.h"

#include "platform/Cp932.h"
#include "platform/DriveMap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zelbor::platform {
namespace {

// Text after the first ']' is ignored: "[ Main ] ; x" names section "Main".
std::optional<QString> sectionName(const QString& line) {
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    return trimmed.mid(1, close - 1).trimmed();
}

bool isComment(const QString& line) {
    const QString trimmed = line.trimmed();
    return trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('\''));
}

// Splits at the first '=', so values may contain '=': "Path = a=b" gives ("Path", "a=b"). Lines
// without '=' are skipped.
std::optional<QPair<QString, QString>> keyValue(const QString& line) {
    if (isComment(line) || sectionName(line))
        return std::nullopt;
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0)
        return std::nullopt;
    return QPair<QString, QString>(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniFile::IniFile(Encoding encoding) : encoding_(encoding) {}

bool IniFile::load(const QString& localPath) {
    // Cleared first, so a failed load leaves the file empty rather than holding old lines.
    lines_.clear();
    QFile file(localPath);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const QString text =
        encoding_ == Encoding::Cp932 ? cp932::decode(bytes) : QString::fromUtf8(bytes);
    // Both LF and CR LF files load. "a\r\nb\r\n" splits into "a\r", "b\r", "", and the steps below
    // turn that into "a", "b", so a load-save round trip adds no blank line.
    lines_ = text.split(QLatin1Char('\n'));
    for (QString& line : lines_) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    if (!lines_.isEmpty() && lines_.last().isEmpty())
        lines_.removeLast();
    return true;
}

bool IniFile::save(const QString& localPath) const {
    QString text;
    // Every line, the last included, ends with CR LF.
    for (const QString& line : lines_)
        text += line + QStringLiteral("\r\n");
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(encoding_ == Encoding::Cp932 ? cp932::encode(text) : text.toUtf8());
    // Only commit's result is returned; the file at the path is replaced only when commit
    // succeeds.
    return file.commit();
}

// The first matching header wins; a later section with the same name is never read or changed.
qsizetype IniFile::findSection(const QString& section) const {
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const auto name = sectionName(lines_[i]);
        if (name && sameName(*name, section))
            return i;
    }
    return -1;
}

// Index of the next header, or lines_.size() when the section runs to the end.
qsizetype IniFile::sectionEnd(qsizetype header) const {
    qsizetype end = header + 1;
    while (end < lines_.size() && !sectionName(lines_[end]))
        ++end;
    return end;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
    // The first matching key in the section wins.
    for (const auto& [name, value] : sectionValues(section)) {
        if (sameName(name, key))
            return value;
    }
    return std::nullopt;
}

QList<QPair<QString, QString>> IniFile::sectionValues(const QString& section) const {
    QList<QPair<QString, QString>> values;
    const qsizetype header = findSection(section);
    if (header < 0)
        return values;
    for (qsizetype i = header + 1; i < sectionEnd(header); ++i) {
        if (const auto pair = keyValue(lines_[i]))
            values.append(*pair);
    }
    return values;
}

// Written as "key=value" without spaces, so any spacing a replaced line had is lost.
void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    const QString line = key + QLatin1Char('=') + value;
    qsizetype header = findSection(section);
    // A missing section is appended at the end of the file with its one key.
    if (header < 0) {
        lines_.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines_.append(line);
        return;
    }
    const qsizetype end = sectionEnd(header);
    qsizetype lastValue = header;
    for (qsizetype i = header + 1; i < end; ++i) {
        const auto pair = keyValue(lines_[i]);
        if (!pair)
            continue;
        // The first key with the same name is replaced in place; later duplicates stay.
        if (sameName(pair->first, key)) {
            lines_[i] = line;
            return;
        }
        lastValue = i;
    }
    // A new key goes after the section's last key line, so comments or blank lines trailing the
    // section stay after it. In a section with no keys, it goes right after the header.
    lines_.insert(lastValue + 1, line);
}

void IniFile::removeSection(const QString& section) {
    const qsizetype header = findSection(section);
    if (header < 0)
        return;
    // Removes the header and every line up to the next header, comments included.
    lines_.remove(header, sectionEnd(header) - header);
}

QString ReadPrivateProfileString(const QString& section, const QString& key,
                                 const QString& defaultValue, const QString& iniPath) {
    // A missing file or key gives defaultValue, and so does a file that cannot be read.
    IniFile file;
    if (!file.load(DriveMap::localPath(iniPath)))
        return defaultValue;
    return file.value(section, key).value_or(defaultValue);
}

bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& iniPath) {
    const QString local = DriveMap::localPath(iniPath);
    // The folder must exist, but the file need not: a missing file loads empty and is created on
    // save.
    if (local.isEmpty() || !QFileInfo(local).dir().exists())
        return false;
    IniFile file;
    if (!file.load(local))
        return false;
    file.setValue(section, key, value);
    return file.save(local);
}

} // namespace zelbor::platform
