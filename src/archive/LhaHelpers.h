#pragma once

#include "platform/Interaction.h"
#include "platform/lha/ArchiveLibrary.h"

#include <QString>

// The archive helpers the master save, the master load and the update installer share: paths,
// the archive library's checks, packing one file into an archive, extracting an archive, and
// finding its database member. Every message goes through the prompter.
namespace zelbor::archive {

// Where a helper sends its messages and which archive library it calls.
struct ArchiveContext {
    Prompter& prompter;
    lha::ArchiveLibrary& library = lha::archiveLibrary();
};

QString AddBackslash(const QString& path);
QString MinusPathFile(const QString& path);

// "エラー番号 " & number & source & " でエラーが発生しました。 " & CR & description.
QString standardErrorText(int number, const QString& source, const QString& description);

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
