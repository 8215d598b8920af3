#pragma once

#include "platform/DriveMap.h"
#include "platform/Interaction.h"
#include "platform/lha/ArchiveLibrary.h"

#include <QString>

// The archive helpers the master save, the master load and the update installer share: paths,
// the archive library's checks, packing one file into an archive, extracting an archive, and
// finding its database member. Every message goes through the prompter.
namespace zelbor::archive {

// How the helpers speak. The main program uses the defaults; the update installer has its own
// titles, a silent archive check and an unquoted extraction command.
struct HelperStyle {
    QString callErrorTitle = defaultMessageTitle(); // the standard error text of a failing call
    bool archiveCheckMessage = true;                // CheckLhaArchive explains a bad archive
    bool quotedExtractPaths = true;
    MessageIcon extractFailureIcon = MessageIcon::Warning;
    QString extractFailureTitle = defaultMessageTitle();
};

// Where a helper sends its messages and which archive library it calls.
struct ArchiveContext {
    Prompter& prompter;
    lha::ArchiveLibrary& library = lha::archiveLibrary();
    HelperStyle style = {};
};

QString AddBackslash(const QString& path);
QString MinusPathFile(const QString& path);

// "エラー番号 " & number & source & " でエラーが発生しました。 " & CR & description.
QString standardErrorText(int number, const QString& source, const QString& description);
// The standard error text of a file error: the number it had on the system the program comes
// from, the application's name as source, the error's description.
QString standardErrorText(platform::FileError error);

// The file's time as the overwrite questions show it ("yyyy/mm/dd  H:mm:ss"); empty when unknown.
QString fileDateTimeText(const QString& path);

bool CheckUnlhaAvailable(const ArchiveContext& context);
bool CheckUnlhaIdle(const ArchiveContext& context);
bool CheckLhaArchive(const ArchiveContext& context, const QString& archivePath);

// Packs `sourceFile` into the archive named after it in `destinationFolder` (its name with "lzh"
// in place of the last three characters). True when it failed, as the callers expect.
bool CompressToArchive(const ArchiveContext& context, const QString& command,
                       const QString& sourceFile, const QString& destinationFolder);

// 0 when extracted, -1 on failure.
int ExtractArchive(const ArchiveContext& context, const QString& command,
                   const QString& archivePath, const QString& destinationFolder);

// The name of the last member matching "*.MDF", or empty.
QString LHASrchArchiveFile(const ArchiveContext& context, const QString& archivePath);

} // namespace zelbor::archive
