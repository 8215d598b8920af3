#pragma once

#include "platform/Interaction.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The work databases on the server as the selection and deletion windows list them, and what
// their OK buttons do with one.
namespace zelbor::work {

struct WorkDatabaseFile {
    QString workName;     // the database name without "C30R_"
    QString databaseName; // the data file's name without ".MDF"
    QDateTime modified;   // the data file's
};

// The data files "C30R_….MDF" of the server's work folder, in the order the folder lists them.
// Files whose work name the import would refuse are left out: their names reach statements.
QList<WorkDatabaseFile> listWorkDatabases();

// The selection list's date column: sorted as text, it sorts by time.
QString modifiedText(const QDateTime& modified);

enum class WorkAction {
    Nothing, // a blank name: the window does nothing
    Refused, // after the message; the window stays as it was
    Done,
};

// Selection OK: the status-65 record on the database, which the work data editor takes over.
// Refused while another user deletes it.
WorkAction takeWorkDatabase(const QString& databaseName, Prompter& prompter);

// Deletion OK: status 14 while it asks, then detaches the database and deletes its files unless
// another user came to it meanwhile; the record goes whatever happens. Done when the data file
// is gone (the window removes the row).
WorkAction deleteWorkDatabase(const QString& workName, Prompter& prompter);

namespace messages {
inline const QString workDataInUse =
    QStringLiteral("指定したRIBC変換ﾜｰｸﾃﾞｰﾀは他ﾕｰｻﾞｰが使用中です.");
inline const QString workDataLockFailed = QStringLiteral("RIBC変換ﾜｰｸﾃﾞｰﾀのﾛｯｸに失敗しました.");
inline const QString workFileUnlockFailed =
    QStringLiteral("RIBC変換ﾜｰｸﾌｧｲﾙのﾛｯｸ解除に失敗しました.");
inline QString confirmDeletion(const QString& workName) {
    return workName + QStringLiteral("を削除してよろしいですか？");
}
} // namespace messages

} // namespace zelbor::work
