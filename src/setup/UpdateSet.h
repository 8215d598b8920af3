#pragma once

#include "platform/lha/ArchiveLibrary.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The update disk set: "Fdd.lst" (the number of disks), "Data.lst" (where each file goes) and the
// pieces "Data.001" … "Data.010" of one LHA archive holding the files without folders.
namespace zelbor::setup {

inline const QString diskCountFileName = QStringLiteral("Fdd.lst");
inline const QString dataListFileName = QStringLiteral("Data.lst");
constexpr int maximumDisks = 10;

// One record of "Data.lst": the target folder, joined directly after the drive ("\ZTK3\UN\SYSTEM"),
// and the file's name as it comes out of the archive.
struct DataListRecord {
    QString folder;
    QString fileName;

    bool operator==(const DataListRecord&) const = default;
};

// Records of two fields until the end of the text (CP932). Fields end at a comma or a line end;
// leading blanks are skipped; a field that begins with a double quotation mark runs to the next
// one. Nothing when the last record lacks its file name.
std::optional<QList<DataListRecord>> ParseDataList(const QByteArray& contents);
// Both fields quoted, one record a line (CR LF), CP932.
QByteArray FormatDataList(const QList<DataListRecord>& records);

// Whether the record's target stays inside the drive's tree: no "..", no drive or other colon, no
// second root (an empty component after the leading backslash), and a plain file name.
bool StaysOnDrive(const DataListRecord& record);

// `folder` & separator & `name`: "\" for Windows-form folders, "/" for native ones.
QString joinPath(const QString& folder, const QString& name);

// "Data.001" … "Data.010": the disk pieces in the order they are joined.
QStringList FillVolumeNames();

struct UpdateFile {
    QString source; // the file to install (native or Windows form)
    QString folder; // its target folder below the drive, "\ZTK3\UN\SYSTEM"
};

struct UpdateSetResult {
    bool ok = false;
    int disks = 0;
    QString error;
};

// Writes an update set for the files into `outputFolder`: the archive cut into pieces of
// `volumeSize` bytes (at most ten), "Fdd.lst" and "Data.lst".
UpdateSetResult MakeUpdateSet(const QList<UpdateFile>& files, const QString& outputFolder,
                              qint64 volumeSize,
                              lha::ArchiveLibrary& library = lha::archiveLibrary());

} // namespace zelbor::setup
