#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace zelbor::platform {

// An INI file kept line by line, so comments, blank lines and the order of keys survive every
// write. Section and key names compare without regard to case, as the Windows profile services do.
class IniFile {
public:
    enum class Encoding { Cp932, Utf8 };

    explicit IniFile(Encoding encoding = Encoding::Cp932);

    // A missing file loads as empty; false only when it exists and cannot be read.
    bool load(const QString& localPath);
    bool save(const QString& localPath) const; // CR LF line ends

    std::optional<QString> value(const QString& section, const QString& key) const;
    void setValue(const QString& section, const QString& key, const QString& value);
    QList<QPair<QString, QString>> sectionValues(const QString& section) const;
    void removeSection(const QString& section);

    const QStringList& lines() const { return lines_; }

private:
    qsizetype findSection(const QString& section) const;
    qsizetype sectionEnd(qsizetype header) const;

    Encoding encoding_;
    QStringList lines_;
};

// The private-profile service on a Windows-form path: CP932 files with CR LF.
QString ReadPrivateProfileString(const QString& section, const QString& key,
                                 const QString& defaultValue, const QString& iniPath);
bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& iniPath);

} // namespace zelbor::platform
