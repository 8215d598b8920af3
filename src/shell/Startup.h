#pragma once

#include "platform/Interaction.h"

#include <QString>
#include <QStringList>
#include <functional>

// The program's start: the INI file, the host paths, the command line, and either the silent
// start from parameters or the login window. Windows stay behind the services given in.
namespace zelbor::shell {

inline const QString iniFileName = QStringLiteral("Zelbor.ini");

// The start's answer when the settings name no host folder.
inline const QString missingHostMessage =
    QStringLiteral("ユーザの使用許可がありません。処理を中止します。\rVELDO QUELMAR CD-ROMより"
                   "PERSINI.EXEを実行してください。");

// "Zelbor.ini" in the program's folder (Windows form or native).
QString IniFilePath(const QString& programFolder);

// Where "Zelbor.ini" lives: beside the executable when it is there (a copy of the program that
// carries its own, as the host installs it); otherwise the installation's program folder
// "\ZTK3\UN\SYSTEM" on the first fixed drive that holds one (a program installed by the package,
// whose own folder is the system's); otherwise the executable's folder.
QString LocateProgramFolder(const QString& executableFolder);

// 0 when "Zelbor.ini" exists in the folder or was created; 1 after showing why it could not be.
int EnsureIniFile(const QString& programFolder, Prompter& prompter);

// Parameters are runs of characters other than space and tab; quotes mean nothing.
QStringList SplitArguments(const QString& commandLine);

// hostTopPath and hostDrive from the settings store for the session's host version, then the
// server data folder. A TopPath that is not a folder on a drive ("C:\ZTK3") counts as missing.
void ReadHostPaths();
void ReadServerDataFolder();

enum class StartupTarget { End, MainMenu, Import };

struct StartupServices {
    Prompter& prompter;
    // Shows the login window modally; true after a successful login.
    std::function<bool()> showLogin;
};

// Everything after the single-instance check: fills the session and says which window opens.
// A start into the import window also opens the master connections, which that window reads.
StartupTarget Main(const QString& programFolder, const QString& commandLine,
                   StartupServices& services);

} // namespace zelbor::shell
