/*
 * Server administration commands: storing a PostgreSQL password, creating or completing a server,
 * listing its databases and sessions, listing users and exclusive-use records, and clearing those
 * records. serverInit reuses serverPassword when --password-stdin is given. users and locks clear
 * reach their data through connectHost, while server info finds the server after useServer. Every
 * handler prints its reason to the error stream before returning Usage or Failed.
 */
#include "CliSupport.h"
#include "data/Connections.h"
#include "data/Provisioning.h"
#include "data/Session.h"
#include "data/Users.h"
#include "import/WorkDatabase.h"

namespace zelbor::ctl {
namespace {

int serverPassword(const QCommandLineParser& parser, CommandContext& context) {
    const QString name = serverNameOption(parser);
    // A local server's password is kept under the fixed key "(local)". Any other server's password
    // is kept under its trimmed name, so " srv " and "srv" share one entry.
    const QString secretKey =
        data::isLocalServer(name) ? QStringLiteral("(local)") : name.trimmed();
    if (!data::postgres::storePassword(secretKey, readPassword())) {
        context.err << QStringLiteral("cannot keep the password in the secret store") << Qt::endl;
        return Failed;
    }
    return Success;
}

int serverInit(const QCommandLineParser& parser, CommandContext& context) {
    const QString name = serverNameOption(parser);
    const auto existing = data::FolderServer::find(name);
    // The root comes from --root, else from the existing server, else from the default root for
    // the name.
    QString root = existing ? existing->root() : data::defaultServerRoot(name);
    if (parser.isSet(QStringLiteral("root")))
        root = parser.value(QStringLiteral("root"));
    std::optional<data::postgres::Address> address;
    if (!postgresOption(parser, context, address))
        return Usage;
    QString error;
    // The password is stored before the server is created. If storing fails, the command stops
    // here with Failed and no server is made.
    if (parser.isSet(QStringLiteral("password-stdin")) &&
        serverPassword(parser, context) != Success)
        return Failed;
    const auto server = data::initServer(name, root, &error, address);
    // ensureHostDatabases runs only when initServer returned a server. Both steps report into the
    // same error text.
    if (!server || !data::ensureHostDatabases(*server, hostVersionOption(parser), &error)) {
        context.err << QStringLiteral("server init failed: ") << error << Qt::endl;
        return Failed;
    }
    context.out << QStringLiteral("server %1 at %2").arg(server->name(), server->root())
                << Qt::endl;
    for (const QString& database : server->databaseNames())
        context.out << QStringLiteral("  ") << database << Qt::endl;
    return Success;
}

int serverInfo(const QCommandLineParser& parser, CommandContext& context) {
    data::DbError error;
    useServer(parser);
    const auto server = data::FolderServer::find(serverNameOption(parser), &error);
    if (!server) {
        context.err << error.description << Qt::endl;
        return Failed;
    }
    server->forgetDeadSessions();
    context.out << QStringLiteral("server %1 at %2").arg(server->name(), server->root())
                << Qt::endl;
    context.out << QStringLiteral("kind: ")
                << (server->isPostgres()
                        ? QStringLiteral("PostgreSQL (") +
                              data::postgres::connInfoText(*server->postgresAddress()) +
                              QLatin1Char(')')
                        : QStringLiteral("folder (SQLite)"))
                << Qt::endl;
    context.out << QStringLiteral("databases:") << Qt::endl;
    for (const QString& database : server->databaseNames()) {
        const auto files = server->databaseFiles(database);
        // A database whose files are not found prints with empty parentheses instead of failing
        // the listing.
        context.out << QStringLiteral("  %1  (%2)").arg(database, files ? files->data : QString());
        // An unknown answer counts as complete, so the note appears only when the check succeeds
        // and says true.
        if (import::isIncompleteWorkDatabase(database).value_or(false))
            context.out << QStringLiteral("  import not completed");
        context.out << Qt::endl;
        for (const auto& session : server->sessions(database))
            context.out << QStringLiteral("      session %1 of process %2 (%3)")
                               .arg(session.spid)
                               .arg(session.pid)
                               .arg(session.status)
                        << Qt::endl;
    }
    return Success;
}

int listUsers(const QCommandLineParser& parser, CommandContext& context) {
    if (!connectHost(parser, context))
        return Failed;
    // Both directories are read before any output, so a failure in either prints only the error.
    const auto users = data::ReadAllUsers();
    const auto locks = data::ReadAllLocks();
    if (!users || !locks) {
        context.err << QStringLiteral("cannot read the user directory") << Qt::endl;
        return Failed;
    }
    context.out << QStringLiteral("users (NO  name  authority):") << Qt::endl;
    for (const data::UserRecord& user : *users)
        context.out
            << QStringLiteral("  %1  %2  %3").arg(user.number).arg(user.name, user.authority)
            << Qt::endl;
    context.out << QStringLiteral("exclusive-use records (user  status  database  level):")
                << Qt::endl;
    for (const data::LockRecord& lock : *locks)
        context.out << QStringLiteral("  %1  %2  %3  %4")
                           .arg(lock.userNumber)
                           .arg(lock.status)
                           .arg(lock.database, lock.level)
                    << Qt::endl;
    return Success;
}

int clearLocks(const QCommandLineParser& parser, CommandContext& context) {
    const bool all = parser.isSet(QStringLiteral("all"));
    bool ok = false;
    const qint32 user = parser.value(QStringLiteral("user")).toInt(&ok);
    // Accepts exactly one of --all and a numeric --user, and the user number must be above 0.
    // --user 3 passes and --all passes. Both options, neither option, --user abc or --user 0 give
    // Usage.
    if (all == (ok && parser.isSet(QStringLiteral("user"))) || (!all && user <= 0)) {
        context.err << QStringLiteral("give either --user N or --all") << Qt::endl;
        return Usage;
    }
    if (!connectHost(parser, context))
        return Failed;
    // --all passes 0 in place of a user number; --user N passes N.
    if (!data::ClearLocks(all ? 0 : user)) {
        context.err << QStringLiteral("排他情報のクリアに失敗しました。") << Qt::endl;
        return Failed;
    }
    return Success;
}

} // namespace

// Commands without options of their own pass declareServerOptions directly as their setup
// function.
QList<Command> serverCommands() {
    return {
        {QStringLiteral("server init"),
         QStringLiteral("Create a server (or complete one) with the program's databases."),
         [](QCommandLineParser& parser) {
             declareServerOptions(parser);
             parser.addOption({QStringLiteral("root"), QStringLiteral("Root folder of the server."),
                               QStringLiteral("DIR")});
             parser.addOption({QStringLiteral("postgres"),
                               QStringLiteral("Put the server's databases on this PostgreSQL "
                                              "database (host=… port=… dbname=… user=…)."),
                               QStringLiteral("CONNINFO")});
             parser.addOption({QStringLiteral("password-stdin"),
                               QStringLiteral("Keep the first line of standard input as the "
                                              "PostgreSQL password in the secret store.")});
         },
         serverInit},
        {QStringLiteral("server password"),
         QStringLiteral("Keep the first line of standard input as the PostgreSQL password of a "
                        "server in the secret store."),
         declareServerOptions, serverPassword},
        {QStringLiteral("server info"), QStringLiteral("List a server's databases and sessions."),
         declareServerOptions, serverInfo},
        {QStringLiteral("users"),
         QStringLiteral("List the users and exclusive-use records of a server."),
         declareServerOptions, listUsers},
        {QStringLiteral("locks clear"),
         QStringLiteral("Clear exclusive-use records of one user or of everybody."),
         [](QCommandLineParser& parser) {
             declareServerOptions(parser);
             parser.addOption(
                 {QStringLiteral("user"), QStringLiteral("User number."), QStringLiteral("N")});
             parser.addOption({QStringLiteral("all"), QStringLiteral("Every user's records.")});
         },
         clearLocks},
    };
}

} // namespace zelbor::ctl
