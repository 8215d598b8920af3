#pragma once

#include "CliPrompter.h"
#include "Command.h"
#include "data/PostgresServer.h"

#include <optional>

// Options and arguments several areas of commands share.
namespace zelbor::ctl {

// --server NAME (default "(local)") and --host-version 0|1.
void declareServerOptions(QCommandLineParser& parser);
// A password comes from the first line of standard input, never from the command line, where
// other users of the machine could read it.
QString readPassword();
// The address given with --postgres, if any; false (told on the error stream) when it is not one.
bool postgresOption(const QCommandLineParser& parser, CommandContext& context,
                    std::optional<data::postgres::Address>& address);
QString serverNameOption(const QCommandLineParser& parser);
quint8 hostVersionOption(const QCommandLineParser& parser);
// Points the session at the server and host version named on the command line.
void useServer(const QCommandLineParser& parser);
// useServer, then opens the host connections; prints why not on failure.
bool connectHost(const QCommandLineParser& parser, CommandContext& context);

// What a start does before it opens the master databases: fills the host and server paths of
// the session (for the server the command names) and puts back what a killed master save or load
// left, saying so through the prompter. False when a database could not be put back.
bool recoverMasterWork(Prompter& prompter);

// --user N (default 1): the user a command runs as.
void declareUserOption(QCommandLineParser& parser);

// A start of the program for one command, as start-up gives it: the session filled for the
// server, host version and user of the command line, and the master connections the main menu
// opens. With login records, also the login window's checks and its records (statuses 0 and 64);
// when the session ends the user's records go again, as closing the main menu does.
class ProgramSession {
public:
    enum class Records { None, Login };

    ProgramSession(CommandContext& context, Prompter& prompter);
    ~ProgramSession();
    ProgramSession(const ProgramSession&) = delete;
    ProgramSession& operator=(const ProgramSession&) = delete;

    bool start(const QCommandLineParser& parser, Records records);
    // The same for a user given here, on the server and host version the session names.
    bool startAs(qint32 userNumber, Records records);

private:
    bool refuse(const QString& text);

    CommandContext& context_;
    Prompter& prompter_;
};

// --work W: a work database by its work name (or its database name C30R_…).
void declareWorkOption(QCommandLineParser& parser);
// Opens workConnection on the work database of --work; its database name, or nothing after
// saying why not.
std::optional<QString> openWorkDatabase(const QCommandLineParser& parser, CommandContext& context);

// --yes and --no, the answers to the system's questions.
void declareAnswerOptions(QCommandLineParser& parser);
CliPrompter::Policy answerPolicy(const QCommandLineParser& parser);

// --volume-size N: bytes per disk, 1400000 unless given; nothing (after saying why) when N is not
// a positive number.
void declareVolumeSizeOption(QCommandLineParser& parser);
std::optional<qint64> volumeSizeOption(const QCommandLineParser& parser, CommandContext& context);

// Windows-form paths ("C:\TEMP\x.lzh", "\\srv\share\x") stay as they are; others become absolute
// native paths.
QString pathArgument(const QString& path);

} // namespace zelbor::ctl
