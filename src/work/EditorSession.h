#pragma once

#include "platform/Interaction.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What the work data editor decides about its work database: workConnection on it and this
// user's status-65 record there, which the import or the selection took and handed over and
// which follows the level shown; the test before the workbook output; the name masters its
// reference window searches.
namespace zelbor::work {

inline const QString editorUnlockFailed = QStringLiteral("RIBC変換ﾜｰｸﾃﾞｰﾀのｱﾝﾛｯｸに失敗しました.");

// Opens workConnection on the database. When it cannot be opened (a data file that is no
// attached database, say), shows why, gives the record back and returns false.
bool openEditorSession(const QString& workDatabase, Prompter& prompter);

// Closes workConnection and gives back this user's status-65 records on the database, whatever
// their editing level; says so when that fails.
void closeEditorSession(const QString& workDatabase, Prompter& prompter);

// A save that failed as the window closes: true when the person closes all the same and lets the
// unsaved changes go, false to stay with them.
bool CloseWithoutSaving(Prompter& prompter);

// The record that goes with a level the person chose in the editor.
enum class LevelLock {
    Taken,   // held now on the chosen level (its key, or the empty level when no lines hang below)
    Refused, // another user edits the level, or the test failed; the record held before stays
    Failed,  // the record could not be written; the one held before is still held
};

struct ChosenLevel {
    QString key;       // levelKeyText of the chosen summary record
    bool hasDetails;   // detail lines hang directly below it: its key is the editing level
    QStringList names; // the level lists' texts from 種目 down to the chosen one
};

// "「種目」" CR "「科目」" … CR "は他ﾕｰｻﾞｰが編集中です.", one line for each name.
QString levelInUseMessage(const QStringList& names);

// Tests the chosen level against other users and moves this user's status-65 record on the work
// database to it, as one step. Every refusal and failure has been told.
LevelLock TakeEditingLevel(const QString& workDatabase, const ChosenLevel& chosen,
                           Prompter& prompter);

// Before the exchange workbook is written: false, after the message, while another user holds
// any record on the work database (a test that fails counts as in use).
bool WorkbookOutputAllowed(const QString& workDatabase, Prompter& prompter);

// The name masters the work database was imported with (分類設定TBL on workConnection), which
// the master reference window keeps its searches to. nullopt on a database error (left on
// workConnection).
std::optional<QList<qint32>> readNameMasterCodes();

} // namespace zelbor::work
