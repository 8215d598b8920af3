/*
 * Holds the shared options as file-scope QCommandLineOption objects, so the declare functions and
 * the readers of a value use the same object. Sets up the process-wide data::session() for a
 * command. ProgramSession::start reads --user, points the session at the server, and hands off to
 * startAs. startAs reads host paths, opens host connections, recovers interrupted master work and
 * checks the user. It then takes login records if asked, and opens the master connections. The
 * destructor undoes this: it clears the user's locks when login records were taken and closes the
 * master connections.
 */
#include "CliSupport.h"

#include "archive/Volumes.h"
#include "data/Connections.h"
#include "data/MasterWork.h"
#include "data/Session.h"
#include "data/Users.h"
#include "shell/Login.h"
#include "shell/Startup.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

namespace zelbor::ctl {
namespace {

// No default value, so the value is empty when the option is absent; openWorkDatabase tests isSet
// for that case.
const QCommandLineOption workOption(QStringLiteral("work"),
                                    QStringLiteral("Work name (or its database name C30R_…)."),
                                    QStringLiteral("W"));

const QCommandLineOption serverOption(QStringLiteral("server"),
                                      QStringLiteral("Server name (default (local))."),
                                      QStringLiteral("NAME"), QStringLiteral("(local)"));
const QCommandLineOption
    hostVersion(QStringLiteral("host-version"),
                QStringLiteral("Host generation: 0 for Ver.3 (default), 1 for Ver.4."),
                QStringLiteral("N"), QStringLiteral("0"));
// No default value here; volumeSizeOption returns archive::defaultVolumeSize when the option is
// not set.
const QCommandLineOption volumeSize(QStringLiteral("volume-size"),
                                    QStringLiteral("Bytes per disk (default 1400000)."),
                                    QStringLiteral("N"));
const QCommandLineOption userOption(QStringLiteral("user"),
                                    QStringLiteral("User number the command runs as (default 1)."),
                                    QStringLiteral("N"), QStringLiteral("1"));
const QCommandLineOption yesOption(QStringLiteral("yes"), QStringLiteral("Answer Yes (or OK)."));
const QCommandLineOption noOption(QStringLiteral("no"), QStringLiteral("Answer No (or Cancel)."));

} // namespace

// Reads one line without its line ending; an empty standard input gives an empty string.
QString readPassword() {
    QTextStream in(stdin);
    return in.readLine();
}

// The option is looked up by its name, so only a command that declares "postgres" can set it. When
// it is absent, the result is true and address is left as it was.
bool postgresOption(const QCommandLineParser& parser, CommandContext& context,
                    std::optional<data::postgres::Address>& address) {
    if (!parser.isSet(QStringLiteral("postgres")))
        return true;
    QString error;
    address = data::postgres::parseConnInfo(parser.value(QStringLiteral("postgres")), &error);
    if (!address)
        context.err << QStringLiteral("--postgres: ") << error << Qt::endl;
    return address.has_value();
}

void declareServerOptions(QCommandLineParser& parser) {
    parser.addOption(serverOption);
    parser.addOption(hostVersion);
}

QString serverNameOption(const QCommandLineParser& parser) {
    return parser.value(serverOption);
}

// A value that is not a number makes toUInt give 0, so it acts as the default generation.
quint8 hostVersionOption(const QCommandLineParser& parser) {
    return static_cast<quint8>(parser.value(hostVersion).toUInt());
}

// Writes into the process-wide session, so every later connection opens against this server and
// host version.
void useServer(const QCommandLineParser& parser) {
    data::Session& s = data::session();
    s.serverName = serverNameOption(parser);
    s.HostVersion = hostVersionOption(parser);
}

// On failure only the host user connection's errors are listed.
bool connectHost(const QCommandLineParser& parser, CommandContext& context) {
    useServer(parser);
    if (data::OpenHostConnections())
        return true;
    context.err << QStringLiteral("パラメータで渡されたサーバがつながりません．") << Qt::endl;
    for (const data::DbError& error : data::hostUserConnection().errors())
        context.err << QStringLiteral("  ") << error.description << Qt::endl;
    return false;
}

// The order matters: host paths first, then the server drive for key 0, then the server root built
// from name and drive, and recovery under that root.
bool recoverMasterWork(Prompter& prompter) {
    data::Session& s = data::session();
    shell::ReadHostPaths();
    s.serverDrive = data::ReadServerDrive(0);
    s.serverRoot = data::serverRootFor(s.serverName, s.serverDrive);
    return data::RecoverMasterWork(s.serverRoot, prompter);
}

void declareUserOption(QCommandLineParser& parser) {
    parser.addOption(userOption);
}

ProgramSession::ProgramSession(CommandContext& context, Prompter& prompter)
    : context_(context), prompter_(prompter) {}

// Runs on every exit of a command that built a session, including after a failed start. Locks are
// cleared only when login records were taken, and the flag is reset so the next session starts
// clean. The master connections are closed even if they were never opened.
ProgramSession::~ProgramSession() {
    data::Session& s = data::session();
    if (s.loginRecordsTaken)
        data::ClearLocks(s.userNumber);
    s.loginRecordsTaken = false;
    data::CloseMasterConnections();
}

bool ProgramSession::start(const QCommandLineParser& parser, Records records) {
    bool ok = false;
    // Non-numbers, 0 and negatives such as "-3" are all rejected before the session is touched.
    const qint32 user = parser.value(userOption).toInt(&ok);
    if (!ok || user <= 0) {
        context_.err << QStringLiteral("--user needs a user number") << Qt::endl;
        return false;
    }
    useServer(parser);
    return startAs(user, records);
}

// Stops at the first failing step. An empty host top path, host connections that do not open or an
// unknown user each end through refuse, with an error message on the prompter.
bool ProgramSession::startAs(qint32 userNumber, Records records) {
    data::Session& s = data::session();
    s.userNumber = userNumber;
    shell::ReadHostPaths();
    if (s.hostTopPath.isEmpty())
        return refuse(QStringLiteral("ユーザの使用許可がありません。処理を中止します。"));
    if (!data::OpenHostConnections())
        return refuse(QStringLiteral("パラメータで渡されたサーバがつながりません．"));
    recoverMasterWork(prompter_);
    if (!data::UserExists(s.userNumber))
        return refuse(QStringLiteral("パラメータで渡されたユーザー番号がありません."));
    if (records == Records::Login) {
        if (!shell::TakeLoginRecords(prompter_))
            return false;
    }
    if (data::OpenMasterConnections())
        return true;
    // If the master connection is open, the failure came from the management connection, so that
    // one's errors are reported; otherwise the master's are.
    data::ReportDatabaseErrors(data::masterConnection().isOpen() ? data::managementConnection()
                                                                 : data::masterConnection());
    return false;
}

bool ProgramSession::refuse(const QString& text) {
    prompter_.inform(text, MessageIcon::Error);
    return false;
}

void declareAnswerOptions(QCommandLineParser& parser) {
    parser.addOption(yesOption);
    parser.addOption(noOption);
}

// --yes wins when both are given.
CliPrompter::Policy answerPolicy(const QCommandLineParser& parser) {
    if (parser.isSet(yesOption))
        return CliPrompter::Policy::Yes;
    if (parser.isSet(noOption))
        return CliPrompter::Policy::No;
    return CliPrompter::Policy::Refuse;
}

void declareVolumeSizeOption(QCommandLineParser& parser) {
    parser.addOption(volumeSize);
}

// "1e6" fails toLongLong, and 0 or negative sizes are rejected, so each yields nothing after a
// message.
std::optional<qint64> volumeSizeOption(const QCommandLineParser& parser, CommandContext& context) {
    if (!parser.isSet(volumeSize))
        return archive::defaultVolumeSize;
    bool ok = false;
    const qint64 size = parser.value(volumeSize).toLongLong(&ok);
    if (ok && size > 0)
        return size;
    context.err << QStringLiteral("--volume-size needs a number of bytes") << Qt::endl;
    return std::nullopt;
}

QString pathArgument(const QString& path) {
    // Matches a leading drive letter with a colon, or a leading backslash. "C:\TEMP\x.lzh" and
    // "\\srv\share" stay as they are; "out/x.lzh" becomes absolute under the current directory.
    static const QRegularExpression windowsForm(QStringLiteral(R"(^([A-Za-z]:|\\))"));
    if (windowsForm.match(path).hasMatch())
        return path;
    return QFileInfo(path).absoluteFilePath();
}

void declareWorkOption(QCommandLineParser& parser) {
    parser.addOption(workOption);
}

std::optional<QString> openWorkDatabase(const QCommandLineParser& parser, CommandContext& context) {
    QString database = parser.value(workOption);
    // The prefix is added unless the name already starts with it in any letter case: "work1" gains
    // it, "c30r_work1" stays as given.
    if (!database.startsWith(data::names::programPrefix, Qt::CaseInsensitive))
        database.prepend(data::names::programPrefix);
    // isSet is tested after the name is built, so a missing --work always fails, even if the bare
    // prefix were a valid name.
    if (!parser.isSet(workOption) || !data::isValidDatabaseName(database)) {
        context.err << QStringLiteral("give the work name with --work") << Qt::endl;
        return std::nullopt;
    }
    if (data::OpenWorkConnection(database))
        return database;
    for (const data::DbError& error : data::workConnection().errors())
        context.err << error.description << Qt::endl;
    return std::nullopt;
}

} // namespace zelbor::ctl
