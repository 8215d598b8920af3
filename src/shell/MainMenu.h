#pragma once

#include "platform/Interaction.h"

#include <QString>

// What the main menu does around its commands: the connections it holds while loaded, the
// checks that may refuse a command, and what its close gives back.
namespace zelbor::shell {

enum class MenuCommand {
    FileImport,         // RIBC複合単価ﾌｧｲﾙ取込
    ProjectImport,      // QUELMARﾃﾞｰﾀ取込
    WorkDataEdit,       // 変換ﾜｰｸﾃﾞｰﾀ編集
    WorkDataDelete,     // 変換ﾜｰｸﾃﾞｰﾀ削除
    NameMasterClassify, // 複合単価名称ﾏｽﾀｰ分類設定 (chooser mode 0)
    NameMasterEdit,     // 複合単価名称ﾏｽﾀｰ編集 (mode 1)
    NameMasterRename,   // 複合単価名称ﾏｽﾀｰ名称変更 (mode 2)
    MasterLink,         // 複合単価名称ﾏｽﾀｰ連動
    NameMasterDelete,   // 複合単価名称ﾏｽﾀｰ削除
    UnitMaster,         // 単位ﾏｽﾀｰ編集
    MasterSave,         // ﾏｽﾀｰ保存
    MasterLoad,         // ﾏｽﾀｰ読込
    FolderSettings,     // 内訳書交換書式ﾌｧｲﾙ出力ﾌｫﾙﾀﾞ設定
    VersionInfo,        // ﾊﾞｰｼﾞｮﾝ情報
};

// Working windows hide the main menu while they are open; the folder and version windows
// leave it on screen.
bool HidesMainMenu(MenuCommand command);

// Load: the master connections. On failure the database error report has been shown.
bool OpenMainMenu();

// The check that must pass before the command's window opens; shows the refusal.
bool CheckCommand(MenuCommand command, Prompter& prompter);

// Close: the user's lock records when the login took them (or the program started without
// parameters), then the master connections.
void CloseMainMenu();

} // namespace zelbor::shell
