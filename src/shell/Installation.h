#pragma once

#include "platform/Interaction.h"

#include <QString>

// A first installation on this PC, for a start that finds none: the host's folders and drive
// map, the settings the host would have written, and either a server of its own or a link to
// an existing server's share. The same steps serve the first-start window and `zelborctl init`.
namespace zelbor::shell {

// The host's top folder is known (for either host generation) and a server is registered.
bool InstallationUsable();

// A new installation with a server on this PC. Folders are native paths.
struct NewInstallation {
    QString hostFolder;      // plays drive C: (the host's "C:\ZTK3" lives below it)
    QString serverFolder;    // the root of the server "(local)", played as drive D:
    QString removableFolder; // plays drive A: for master and update disks; empty for none
    QString adminName;       // the first user of the host's user directory (number 1)
    QString adminPassword;
};

// An installation that uses a server another PC provides: its share root as this PC mounts it.
struct JoinedServer {
    QString serverName; // as users will choose it in the login window
    QString shareRoot;  // native folder: the server's root (its shares and catalog)
    QString hostFolder;
    QString removableFolder;
};

// Folders below $ZTK_HOME, the administrator "管理者".
NewInstallation defaultNewInstallation();
JoinedServer defaultJoinedServer();

struct InstallationOutcome {
    bool ok = false;
    QString message; // what was made, or why nothing was
};

// Refused, with nothing made, when an installation exists, a folder is not empty (a server root
// made before is completed), or the administrator's name or password is blank. A failure after
// the first step takes back what was made.
InstallationOutcome CreateLocalInstallation(const NewInstallation& installation);

// Refused, with nothing made, when an installation exists, the name is not a server name or
// the folder holds no server.
InstallationOutcome JoinServer(const JoinedServer& server);

// The same steps for a person: asked first (nothing is made on "No"), then told what was made or
// why nothing was. True when the installation now exists.
bool SetUpInstallation(const NewInstallation& installation, Prompter& prompter);
bool SetUpInstallation(const JoinedServer& server, Prompter& prompter);

// What a start without a usable installation says before it offers to make one: the host's own
// message when the host folder is unknown, otherwise that no server is registered.
QString MissingInstallationMessage();

// Copies the host's exchange workbook template into the program folder (native path).
bool InstallExchangeTemplate(const QString& systemFolder, QString* error = nullptr);

} // namespace zelbor::shell
