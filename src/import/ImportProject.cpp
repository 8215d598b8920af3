/*
 * Runs the whole import behind importProject. It checks the request and the project database,
 * takes the importing records on both the project and the work database, stores the masters'
 * priorities and recreates the work database. It then runs the check and the conversion over one
 * walk of the project. Failures before the records are taken only show a message; after that every
 * failure releases both records, and once the work database exists a failure also removes it. A
 * finished import releases only the project's record. readMasterList and summarizeWork serve the
 * windows with the master list and row counts.
 */
#include "import/ImportProject.h"

#include "data/Connections.h"
#include "data/ProjectWalk.h"
#include "data/Session.h"
#include "data/Users.h"
#include "import/ConvertProject.h"
#include "import/ImportMessages.h"
#include "import/NameComposer.h"
#include "import/ProjectSelection.h"
#include "import/WorkDatabase.h"
#include "platform/FaultPoint.h"
#include "platform/FileServices.h"
#include "text/TextUtil.h"

namespace zelbor::import {
namespace {

using data::lockstatus::importing;
using text::isBlank;

void showError(Prompter& prompter, const QString& text) {
    prompter.inform(text, MessageIcon::Error);
}

// For example, number 3 and description "x" give "3  x", with two spaces between.
QString numberAndDescription(const data::DbError& error) {
    return QString::number(error.number) + QStringLiteral("  ") + error.description;
}

// Both records of the import go, each failure told; records that do not exist go quietly.
void releaseBoth(const QString& projectDatabase, const QString& workDatabase, Prompter& prompter) {
    // Both releases run even when the first fails, so the work record is still let go and each
    // failure shows its own message.
    if (!data::ReleaseLock(projectDatabase, importing))
        showError(prompter, messages::projectUnlockFailed);
    if (!data::ReleaseLock(workDatabase, importing))
        showError(prompter, messages::workUnlockFailed);
}

// Whether the project's database can be reached and its breakdown read.
bool projectIsReadable(const QString& projectDatabase, Prompter& prompter) {
    data::Connection project;
    if (!project.open(data::session().serverName, projectDatabase)) {
        // QList::value(0) gives a default-constructed DbError on an empty error list instead of
        // failing.
        const data::DbError error = project.errors().value(0);
        // Only a provider error gets the fixed text; any other error is shown with its number and
        // description.
        showError(prompter, error.number == data::dberror::providerError
                                ? messages::cannotConnectProject
                                : numberAndDescription(error));
        return false;
    }
    // LIMIT 1 keeps the probe small. Success shows only that the table can be selected, not that
    // it holds rows.
    if (project.select(QStringLiteral("SELECT * FROM 内訳明細 LIMIT 1")))
        return true;
    const data::DbError error = project.errors().value(0);
    showError(prompter, error.number == data::dberror::commandError ? messages::cannotOpenBreakdown
                                                                    : numberAndDescription(error));
    return false;
}

// The order fixes which message is shown: blank first, then the characters and database name, then
// reserved names.
bool validWorkName(const QString& workName, Prompter& prompter) {
    if (isBlank(workName)) {
        showError(prompter, messages::workNameMissing);
        return false;
    }
    const QString database = workDatabaseFor(workName).name;
    // Either a forbidden character in the raw name or an invalid derived database name gives the
    // same message.
    if (text::HasForbiddenNameChar(workName, 0) || !data::isValidDatabaseName(database)) {
        showError(prompter, messages::forbiddenWorkName);
        return false;
    }
    if (isReservedDatabaseName(database)) {
        showError(prompter, messages::reservedWorkName);
        return false;
    }
    return true;
}

// No means nothing of that name exists, Yes means the user agreed to overwrite, and Refused stops
// the import.
enum class Overwrite { No, Yes, Refused };

Overwrite askOverwrite(const WorkDatabase& work, Prompter& prompter) {
    // Either a data file on disk or an attached database is enough to ask.
    const bool attached = data::DatabaseExists(work.name);
    if (!platform::files::isFile(work.dataFile()) && !attached)
        return Overwrite::No;
    // Only an attached database is probed. A nullopt answer counts as complete, so the plain
    // overwrite question is shown.
    const bool incomplete = attached && isIncompleteWorkDatabase(work.name).value_or(false);
    return prompter.confirm(incomplete ? messages::overwriteIncompleteWork
                                       : messages::overwriteWork,
                            MessageIcon::Question)
               ? Overwrite::Yes
               : Overwrite::Refused;
}

// The last step of a finished import; a database error is reported, the work is complete all
// the same (the database only goes on showing as unfinished).
void markComplete(const WorkDatabase& work) {
    // Errors from either opening or marking are reported on this connection. The caller sets
    // finished regardless.
    data::Connection connection;
    if (!connection.open(data::session().serverName, work.name) ||
        !markWorkDatabaseComplete(connection))
        data::ReportDatabaseErrors(connection);
}

bool takeRecords(const QString& projectDatabase, const QString& workDatabase, Prompter& prompter) {
    // Both conflicts are checked and both records taken in one call. Conflict index 0 is the
    // project and any other the work database, which is how the InUse case picks its message.
    const data::LockAttempt attempt = data::TakeLocksIfFree(
        {data::LockConflict::heldByOthers(projectDatabase, 0),
         data::LockConflict::heldByOthers(workDatabase, 0)},
        {{projectDatabase, importing, QString()}, {workDatabase, importing, QString()}});
    switch (attempt.outcome) {
    case data::LockOutcome::Taken:
        return true;
    case data::LockOutcome::InUse:
        prompter.inform(attempt.conflict == 0 ? messages::projectInUse : messages::workInUse);
        return false;
    // Failed leaves the switch for the lock-failure message below, which also catches any outcome
    // the switch does not name.
    case data::LockOutcome::Failed:
        break;
    }
    // The project's lock-failure text is used whichever record failed.
    showError(prompter, messages::projectLockFailed);
    return false;
}

// The list's order becomes every master's R4_出力順, ticked or not.
bool storePriorities(const QList<MasterChoice>& masters) {
    // The updates run in one transaction on the shared master connection, so a failed update
    // leaves no partial ordering.
    data::Connection& master = data::masterConnection();
    if (!master.transaction())
        return false;
    auto update =
        master.prepare(QStringLiteral("UPDATE 分類TBL SET R4_出力順 = ? WHERE R4_コード = ?"));
    // The list position plus one becomes the priority, so three masters get 1, 2 and 3. Resetting
    // update on a failed run ends the loop and also skips the commit below.
    for (qsizetype j = 0; update && j < masters.size(); ++j) {
        update->bindValue(0, int(j + 1));
        update->bindValue(1, masters[j].code);
        if (!master.run(*update)) {
            update.reset();
            break;
        }
    }
    // A null update here means either prepare or a run failed.
    if (update && master.commit())
        return true;
    // The errors are copied before the rollback and added back after it. This keeps the failure on
    // the connection for the caller's ReportDatabaseErrors, whatever the rollback does to the
    // error list.
    const QList<data::DbError> errors = master.errors();
    master.rollback();
    for (const data::DbError& error : errors)
        master.addError(error);
    return false;
}

// Keeps the list's order. An empty result means no master was ticked, which importProject asks
// about.
QList<qint16> tickedCodes(const QList<MasterChoice>& masters) {
    QList<qint16> codes;
    for (const MasterChoice& choice : masters) {
        if (choice.ticked)
            codes.append(choice.code);
    }
    return codes;
}

// Level 0 goes on silently and level 1 only if the user confirms. Any other level, or a check that
// did not complete, stops.
bool goesOn(const CheckOutcome& check, Prompter& prompter) {
    return check.completed && (check.level == 0 ||
                               (check.level == 1 && prompter.confirm(messages::continueWithWarnings,
                                                                     MessageIcon::Question)));
}

// The check and the conversion share one walk of the project and one transaction on the work
// database: the converted rows are kept only once the check's findings are complete and the
// user, asked about warnings, has chosen to go on.
bool checkAndConvertOpen(const ImportRequest& request, const QString& projectDatabase,
                         const WorkDatabase& work, Prompter& prompter, const Progress& progress,
                         data::ProjectHandle& project, ImportOutcome& outcome) {
    // The outcome recorded when the work connection or its transaction cannot be had, before any
    // walk.
    const CheckOutcome failed{2, false, 0, 0, {}};
    data::Connection& connection = data::workConnection();
    if (!data::OpenWorkConnection(work.name)) {
        data::ReportDatabaseErrors(connection);
        outcome.check = failed;
        return false;
    }
    const CheckRequest checkRequest{projectDatabase, work.name, request.quantitySet,
                                    request.rounding};
    CheckPass check(checkRequest, prompter, progress, project, connection);
    // finish is still called, with an empty walk result, so outcome.check comes from the check
    // pass itself.
    if (!check.start()) {
        outcome.check = check.finish({});
        return false;
    }
    const ConversionRequest conversionRequest{projectDatabase, work.name,
                                              tickedCodes(request.masters), request.quantitySet,
                                              request.rounding};
    // The conversion gets a silent Progress, so only the check drives the display during the
    // shared walk.
    const Progress silent{};
    ConversionPass conversion(conversionRequest, silent, project, connection);
    conversion.start();
    // The transaction opens after both passes have started and before the walk, so every row the
    // walk writes can be rolled back together.
    if (!connection.transaction()) {
        data::ReportDatabaseErrors(connection);
        outcome.check = failed;
        return false;
    }
    // One walk feeds both passes' hooks.
    const data::WalkResult walk = data::walkProject(
        project, data::bothPasses(check.hooks(), conversion.hooks()), check.rows());
    outcome.check = check.finish(walk);
    // A declined warning or an incomplete check rolls back every row written during the walk.
    if (!goesOn(outcome.check, prompter)) {
        connection.rollback();
        return false;
    }
    platform::faultPoint("import.checked");
    progress.setCaption(messages::convertCaption);
    // Progress moves to 70 of 100 once the walk is done, before the conversion's remaining steps.
    progress.setValue(70, 100);
    // Taken before finish, so the count is set even when finish then fails.
    outcome.rowsWritten = conversion.rowsWritten();
    if (!conversion.finish(prompter)) {
        connection.rollback();
        showError(prompter, messages::conversionAbandoned);
        return false;
    }
    if (!connection.commit()) {
        data::ReportDatabaseErrors(connection);
        showError(prompter, messages::conversionAbandoned);
        return false;
    }
    // assignChosenCodes runs after the commit. Its failure still abandons the import, and the
    // caller then removes the work database.
    if (!assignChosenCodes(conversionRequest, prompter, progress)) {
        showError(prompter, messages::conversionAbandoned);
        return false;
    }
    return true;
}

// Runs with both records held and the work database created.
bool checkAndConvert(const ImportRequest& request, const QString& projectDatabase,
                     const WorkDatabase& work, Prompter& prompter, const Progress& progress,
                     ImportOutcome& outcome) {
    data::ProjectHandle project;
    // Given before openProject so it applies to the project as opened.
    project.readOnlyColumns(importedBreakdownColumns());
    if (!project.openProject(projectDatabase)) {
        showError(prompter, messages::cannotOpenProject(project.failure()));
        outcome.check = {2, false, 0, 0, {}};
        return false;
    }
    const bool converted =
        checkAndConvertOpen(request, projectDatabase, work, prompter, progress, project, outcome);
    // Both closes run whatever the result was, the work connection first.
    data::CloseWorkConnection();
    project.closeProject();
    return converted;
}

} // namespace

ImportOutcome importProject(const ImportRequest& request, Prompter& prompter,
                            const Progress& progress) {
    ImportOutcome outcome;
    // Returns an outcome with finished false and no work database named.
    if (isBlank(request.projectName)) {
        showError(prompter, messages::projectNotChosen);
        return outcome;
    }
    const QString projectDatabase = data::session().projectDatabase(request.projectName);
    const WorkDatabase work = workDatabaseFor(request.workName);
    // Nothing is held yet, so a project that cannot be reached releases nothing.
    if (!isValidProjectName(request.projectName)) {
        showError(prompter, messages::cannotConnectProject);
        return outcome;
    }
    if (!projectIsReadable(projectDatabase, prompter))
        return outcome;
    if (!validWorkName(request.workName, prompter))
        return outcome;
    // The question is asked before any record is taken. Its answer is acted on only once the
    // records are held and the priorities stored.
    const Overwrite overwrite = askOverwrite(work, prompter);
    if (overwrite == Overwrite::Refused)
        return outcome;
    // With no master ticked the user must confirm; declining returns before any record is taken.
    if (tickedCodes(request.masters).isEmpty() &&
        !prompter.confirm(messages::noMasterChosen, MessageIcon::Question))
        return outcome;
    if (!takeRecords(projectDatabase, work.name, prompter))
        return outcome;
    // The stored priorities stay committed even if a later step fails.
    if (!storePriorities(request.masters)) {
        data::ReportDatabaseErrors(data::masterConnection());
        releaseBoth(projectDatabase, work.name, prompter);
        return outcome;
    }
    if (overwrite == Overwrite::Yes)
        removeWorkDatabase(work, prompter);
    // A returned text means creation failed; an empty optional means success.
    if (const auto failure = createWorkDatabase(work)) {
        showError(prompter, messages::cannotCreateWork(*failure));
        releaseBoth(projectDatabase, work.name, prompter);
        return outcome;
    }
    // Stays set after a later failure removes the database, so the caller still sees its name.
    outcome.workDatabase = work.name;
    platform::faultPoint("import.created");
    if (!checkAndConvert(request, projectDatabase, work, prompter, progress, outcome)) {
        removeWorkDatabase(work, prompter);
        releaseBoth(projectDatabase, work.name, prompter);
        return outcome;
    }
    platform::faultPoint("import.converted");
    // A failure to mark the database complete does not stop the import counting as finished.
    markComplete(work);
    outcome.finished = true;
    // Only the project's record is released. The work database keeps this user's record, and
    // projectReleased tells the caller whether the release worked.
    outcome.projectReleased = data::ReleaseLock(projectDatabase, importing);
    if (!outcome.projectReleased)
        showError(prompter, messages::projectUnlockFailed);
    return outcome;
}

std::optional<QList<MasterListEntry>> readMasterList() {
    // R4_出力順 is the order storePriorities writes.
    auto query = data::masterConnection().select(
        QStringLiteral("SELECT R4_コード, R4_名称 FROM 分類TBL ORDER BY R4_出力順"));
    if (!query)
        return std::nullopt;
    QList<MasterListEntry> masters;
    while (query->next()) {
        const qint16 code = text::NullToInt(query->value(0));
        // Only codes 1 to 3 start ticked, a NULL code being read as 0 and so unticked.
        masters.append({code, query->value(1).toString(), code >= 1 && code <= 3});
    }
    return masters;
}

std::optional<WorkSummary> summarizeWork(const QString& workDatabase) {
    data::Connection work;
    if (!work.open(data::session().serverName, workDatabase))
        return std::nullopt;
    // Counts all rows, the rows whose データ種別 is M or B, and those of them with a non-blank RIBCコード.
    // For example, rows (M, "A"), (B, "  ") and (X, "A") give 3, 2 and 1, because TRIM("  ")
    // equals ''.
    auto query = work.select(QStringLiteral(
        "SELECT COUNT(*), SUM(CASE WHEN データ種別 IN ('M', 'B') THEN 1 ELSE 0 END), "
        "SUM(CASE WHEN データ種別 IN ('M', 'B') AND TRIM(RIBCコード) <> '' THEN 1 ELSE 0 END) "
        "FROM 変換ワークTBL"));
    // On an empty table COUNT gives 0 and both SUMs give NULL, which toLongLong turns into 0.
    if (!query || !query->next())
        return std::nullopt;
    return WorkSummary{query->value(0).toLongLong(), query->value(1).toLongLong(),
                       query->value(2).toLongLong()};
}

} // namespace zelbor::import
