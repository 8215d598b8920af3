#pragma once

#include "platform/Interaction.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What the login window and the lock clearing window do with their buttons. They take the
// controls' values, show their messages through the prompter and fill the session.
namespace zelbor::shell {

inline const QString localServerName = QStringLiteral("(local)");
inline const QString allUsersEntry = QStringLiteral("全ての排他情報");

// The server list as the login window opens with it.
struct ServerList {
    QStringList servers;
    int selected = -1; // no entry selected
};

// Load of the login window: the "sa" password, the remembered server (stored when there was
// none) and the server list. Leaves the session's selectedServer empty, so the first check of
// the server box always runs.
ServerList LoadLoginWindow();

void SaveReg_User(const QString& userName);
QString Get_BeforeUser();

// The version box changed: the host version and everything read for it.
void ChangeHostVersion(int versionIndex);

// Ctrl+Alt+S on the login window's picture: the new "sa" password, kept as a secret.
bool SaveSaPassword(const QString& password);

enum class ServerCheck { Passed, Empty, Unreachable, NotShared, NotSetUp };

// Connects to the server named in the server box and checks its share and, when asked, the
// program's databases; shows the refusal. Every refusal empties the session's selectedServer.
ServerCheck CheckServer(const QString& serverText, bool checkDatabases, Prompter& prompter);

struct ServerValidation {
    bool ran = false; // false: the text is the one validated last, nothing was done
    ServerCheck check = ServerCheck::Passed;
    QStringList users; // in order of user number
    int selectedUser = -1;
};

// The focus left the server box. When the text changed, the user list and the password box
// are to be emptied, and on success refilled with `users`.
ServerValidation ValidateServerBox(const QString& serverText, Prompter& prompter);

// The controls of the login window, as the buttons read them.
struct LoginInput {
    int versionIndex = -1; // -1: no version entry chosen
    QString serverText;
    QStringList serverList;
    std::optional<QString> userName; // the chosen user list entry
    QString password;
    QString programFolder; // where "Zelbor.ini" lives
};

enum class LoginRefusal { None, Server, User };

struct LoginVerdict {
    LoginRefusal refusal = LoginRefusal::None;
    ServerCheck server = ServerCheck::Passed;
};

// OK: every check in order; on success the session holds the user, the login records are
// taken and the server, the user and the version are remembered.
LoginVerdict Login(const LoginInput& input, Prompter& prompter);

// The checks after the password and the login records (statuses 0 and 64) of the session's user,
// as one step: no records of the user's own left from an earlier run, no master save or load
// running elsewhere; each refusal shows its message, a database error the error report. The
// records are cleared when the main menu closes.
bool TakeLoginRecords(Prompter& prompter);

// The lock clearing button: the version, the server (without its databases) and a chosen user.
LoginVerdict CheckBeforeLockClearing(const LoginInput& input, Prompter& prompter);

// The lock clearing window's list: "全ての排他情報" (number 0) and then every user.
struct LockClearingList {
    QStringList entries;
    QList<qint32> numbers;
    int selected = -1;
};

// Empty when the users cannot be read (after the message).
LockClearingList ReadLockClearingList(const QString& loginName, Prompter& prompter);

enum class LockClearing { KeepOpen, Close };

// OK of the lock clearing window on entry `index` (-1: none chosen).
LockClearing ClearChosenLocks(const LockClearingList& list, int index, Prompter& prompter);

} // namespace zelbor::shell
