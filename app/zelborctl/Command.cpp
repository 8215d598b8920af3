/*
 * Runs one command: each call builds a fresh QCommandLineParser, declares help and the command's
 * own options, parses, then prints help or calls run. commandHelp goes through the same declare
 * step, so its text matches what --help prints.
 */
#include "Command.h"

#include <QCoreApplication>

namespace zelbor::ctl {

namespace {

void declare(const Command& command, QCommandLineParser& parser, const QCommandLineOption& help) {
    parser.setApplicationDescription(command.summary);
    // Single-dash words such as -work parse as the long option, not as a cluster of one-letter
    // options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(help);
    // A command may have no declare function; version has none.
    if (command.declare)
        command.declare(parser);
}

// The parser names the program by the path it was started with; the help names the command.
QString helpText(const Command& command, const QCommandLineParser& parser) {
    const QString usage = QStringLiteral("Usage: ");
    QString text = parser.helpText();
    // Example: "Usage: /usr/bin/zelborctl" becomes "Usage: zelborctl [--home DIR] masters save".
    text.replace(usage + QCoreApplication::arguments().value(0),
                 usage + QStringLiteral("zelborctl [--home DIR] ") + command.name);
    return text;
}

const QCommandLineOption helpOption() {
    return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                              QStringLiteral("Show this help."));
}

} // namespace

QString commandHelp(const Command& command) {
    QCommandLineParser parser;
    declare(command, parser, helpOption());
    return helpText(command, parser);
}

int runCommand(const Command& command, const QStringList& arguments, CommandContext& context) {
    QCommandLineParser parser;
    const QCommandLineOption help = helpOption();
    declare(command, parser, help);
    QStringList argv = arguments;
    // parse treats the first element as the program name and skips it, so the prepended entry
    // keeps every given argument.
    argv.prepend(QStringLiteral("zelborctl ") + command.name);
    if (!parser.parse(argv)) {
        context.err << parser.errorText() << Qt::endl;
        return Usage;
    }
    // Help is printed and Success returned before run, even when the positional arguments would be
    // wrong.
    if (parser.isSet(help)) {
        context.out << helpText(command, parser);
        return Success;
    }
    return command.run(parser, context);
}

} // namespace zelbor::ctl
