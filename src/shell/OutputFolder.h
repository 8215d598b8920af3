#pragma once

#include "platform/Interaction.h"

#include <QString>

// The user's output folder of the breakdown exchange workbook (table ＲＩＢＣ出力フォルダ of the
// management database), as the folder settings window keeps it.
namespace zelbor::shell {

// The stored folder, trimmed; hostTopPath when the user has none (or it cannot be read).
QString ReadOutputFolder();

enum class FolderSave {
    Saved,
    NothingToSave, // the path box was empty: the window closes without saving
    KeptOpen,      // refused (after the message) or the database failed
};

// OK of the folder settings window for the user who opened it.
FolderSave SaveOutputFolder(qint32 userNumber, const QString& pathText, Prompter& prompter);

} // namespace zelbor::shell
