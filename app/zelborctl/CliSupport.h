#pragma once

#include "CliPrompter.h"
#include "Command.h"

// Options and arguments several areas of commands share.
namespace zelbor::ctl {

// --server NAME (default "(local)") and --host-version 0|1.
void declareServerOptions(QCommandLineParser& parser);
QString serverNameOption(const QCommandLineParser& parser);
quint8 hostVersionOption(const QCommandLineParser& parser);
// Points the session at the server and host version named on the command line.
void useServer(const QCommandLineParser& parser);
// useServer, then opens the host connections; prints why not on failure.
bool connectHost(const QCommandLineParser& parser, CommandContext& context);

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
