#include "Command.h"

namespace zelbor::ctl {

const QCommandLineOption& serverOption() {
    static const QCommandLineOption option(QStringLiteral("server"),
                                           QStringLiteral("Server name (default (local))."),
                                           QStringLiteral("NAME"), QStringLiteral("(local)"));
    return option;
}

const QCommandLineOption& hostVersionOption() {
    static const QCommandLineOption option(
        QStringLiteral("host-version"),
        QStringLiteral("Host generation: 0 for Ver.3 (default), 1 for Ver.4."), QStringLiteral("N"),
        QStringLiteral("0"));
    return option;
}

int runCommand(const Command& command, const QStringList& arguments, CommandContext& context) {
    QCommandLineParser parser;
    parser.setApplicationDescription(command.summary);
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    parser.addOption(help);
    if (command.declare)
        command.declare(parser);
    QStringList argv = arguments;
    argv.prepend(QStringLiteral("zelborctl ") + command.name);
    if (!parser.parse(argv)) {
        context.err << parser.errorText() << Qt::endl;
        return Usage;
    }
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        text.replace(QStringLiteral("Usage: zelborctl ") + command.name,
                     QStringLiteral("Usage: zelborctl [--home DIR] ") + command.name);
        context.out << text;
        return Success;
    }
    return command.run(parser, context);
}

} // namespace zelbor::ctl
