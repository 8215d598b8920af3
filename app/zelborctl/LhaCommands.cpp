/*
 * Implements the lha subcommands a, e, l and t over the archive library and the archive helpers.
 * Each runner first checks its count of positional arguments and converts paths with pathArgument.
 * It exits with Usage, Success or Failed. Adding sends one library command per file; extracting
 * and testing go through the helpers with a No-policy prompter. Listing walks the archive's
 * members with findFirst and findNext.
 */
#include "LhaCommands.h"

#include "CliSupport.h"
#include "archive/LhaHelpers.h"
#include "platform/Cp932.h"
#include "platform/lha/ArchiveLibrary.h"

namespace zelbor::ctl {
namespace {

// Wraps a path in double quotes, so a path with spaces stays one argument in the library's command
// line.
QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Both bounds are inclusive; add, extract and list each give their own pair.
bool expectArguments(const QCommandLineParser& parser, qsizetype minimum, qsizetype maximum,
                     CommandContext& context) {
    const qsizetype count = parser.positionalArguments().size();
    if (count >= minimum && count <= maximum)
        return true;
    context.err << QStringLiteral("wrong number of arguments (see --help)") << Qt::endl;
    return false;
}

void declare(QCommandLineParser& parser, const QString& arguments, const QString& description) {
    parser.addPositionalArgument(arguments, description);
}

int add(const QCommandLineParser& parser, CommandContext& context) {
    // The upper bound of 1 << 20 (1048576) arguments is beyond any normal command line; the
    // archive and at least one file are required.
    if (!expectArguments(parser, 2, 1 << 20, context))
        return Usage;
    const QStringList arguments = parser.positionalArguments();
    const QString archive = pathArgument(arguments[0]);
    // Runs one "a -r" command per file. The first failure stops the loop, and the files before it
    // are already added. Each file's library output is echoed as soon as that file finishes.
    for (const QString& file : arguments.mid(1)) {
        QString output;
        const int status =
            lha::archiveLibrary().execute(QStringLiteral("a -r ") + quoted(archive) +
                                              QLatin1Char(' ') + quoted(pathArgument(file)),
                                          output);
        if (status != 0) {
            context.err << QStringLiteral("ファイルの圧縮中にエラーが発生しました。")
                        << QStringLiteral(" (") << file << QStringLiteral(", status ") << status
                        << QStringLiteral(")") << Qt::endl;
            return Failed;
        }
        context.out << output;
    }
    return Success;
}

int extract(const QCommandLineParser& parser, CommandContext& context) {
    if (!expectArguments(parser, 2, 2, context))
        return Usage;
    const QStringList arguments = parser.positionalArguments();
    // The lha commands declare no --yes/--no, so the helper's questions go to a prompter with a
    // fixed No policy.
    CliPrompter prompter(context.err, CliPrompter::Policy::No);
    // Mode "e" extracts without folders; only a zero result from the helper counts as success.
    return archive::ExtractArchive({prompter}, QStringLiteral("e"), pathArgument(arguments[0]),
                                   pathArgument(arguments[1])) == 0
               ? Success
               : Failed;
}

int list(const QCommandLineParser& parser, CommandContext& context) {
    if (!expectArguments(parser, 1, 1, context))
        return Usage;
    const QString archive = pathArgument(parser.positionalArguments()[0]);
    const auto finder = lha::archiveLibrary().openArchive(archive);
    // When the archive cannot be opened, CheckLhaArchive runs only for the messages it reports,
    // and the exit is Failed whatever it finds.
    if (!finder) {
        CliPrompter prompter(context.err, CliPrompter::Policy::No);
        archive::CheckLhaArchive({prompter}, archive);
        return Failed;
    }
    // The widths 10, 10, 6 and 19 match the row format below; 19 is the length of a yyyy-MM-dd
    // HH:mm:ss timestamp.
    context.out << QStringLiteral("%1 %2 %3 %4  %5\n")
                       .arg(QStringLiteral("size"), 10)
                       .arg(QStringLiteral("packed"), 10)
                       .arg(QStringLiteral("method"), 6)
                       .arg(QStringLiteral("modified"), 19)
                       .arg(QStringLiteral("name"));
    for (auto member = finder->findFirst(QStringLiteral("*")); member;
         member = finder->findNext()) {
        context.out << QStringLiteral("%1 %2 %3 %4  %5\n")
                           .arg(member->originalSize, 10)
                           .arg(member->packedSize, 10)
                           .arg(member->method, 6)
                           .arg(member->modified.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                           .arg(platform::cp932::decode(member->fileName));
    }
    return Success;
}

int test(const QCommandLineParser& parser, CommandContext& context) {
    if (!expectArguments(parser, 1, 1, context))
        return Usage;
    CliPrompter prompter(context.err, CliPrompter::Policy::No);
    if (!archive::CheckLhaArchive({prompter}, pathArgument(parser.positionalArguments()[0])))
        return Failed;
    // Printed only when every check passed; failures are reported by the helper through the
    // prompter.
    context.out << QStringLiteral("ok") << Qt::endl;
    return Success;
}

} // namespace

QList<Command> lhaCommands() {
    return {
        {QStringLiteral("lha a"),
         QStringLiteral("Add files to an LHA archive (replacing members of the same name)."),
         [](QCommandLineParser& parser) {
             declare(parser, QStringLiteral("ARCHIVE"),
                     QStringLiteral("The archive; created when missing."));
             declare(parser, QStringLiteral("FILE..."),
                     QStringLiteral("Files to add, without their folders."));
         },
         add},
        {QStringLiteral("lha e"),
         QStringLiteral("Extract an LHA archive into a folder, without folders."),
         [](QCommandLineParser& parser) {
             declare(parser, QStringLiteral("ARCHIVE"), QStringLiteral("The archive."));
             declare(parser, QStringLiteral("DIR"), QStringLiteral("An existing folder."));
         },
         extract},
        {QStringLiteral("lha l"), QStringLiteral("List the members of an LHA archive."),
         [](QCommandLineParser& parser) {
             declare(parser, QStringLiteral("ARCHIVE"), QStringLiteral("The archive."));
         },
         list},
        {QStringLiteral("lha t"),
         QStringLiteral("Check an LHA archive: every member decoded, its CRC compared."),
         [](QCommandLineParser& parser) {
             declare(parser, QStringLiteral("ARCHIVE"), QStringLiteral("The archive."));
         },
         test},
    };
}

} // namespace zelbor::ctl
