/*
 * Runs every folder of the import cases directory as one parameterised test. Each folder holds a
 * project tree, optional options and masters files, and an expected file. The expected file's
 * first line names the result columns and its other lines are the rows 変換ワークTBL must hold. Each
 * case is converted once through convertProject and once through importProject, and both must
 * write the expected rows. The exception is a project that the check stops, which importProject
 * must refuse before writing any rows.
 */
#include "ImportFixture.h"
#include "ScriptedPrompter.h"
#include "data/Session.h"
#include "import/ConvertProject.h"
#include "import/ImportProject.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// Every folder of tests/import/cases is one conversion: a project, options, the name masters to
// assign codes from, and the rows of 変換ワークTBL expected (format in
// tests/import/cases/README.md).
using namespace zelbor;

namespace {

const QString casesFolder = QStringLiteral(ZELBOR_IMPORT_CASES_DIR);
// Case files write this sign for a literal space, so that trimming fields does not remove it. It
// is turned back into a space on input and written again on output.
const QString space = QStringLiteral("␣");

std::vector<std::string> caseNames() {
    std::vector<std::string> names;
    // Folders are sorted by name, and each becomes a test whose name is the folder name, so folder
    // names must be valid gtest names.
    for (const QString& name :
         QDir(casesFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        names.push_back(name.toStdString());
    return names;
}

QString readCaseFile(const QString& folder, const char* name, bool required = true) {
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    // A missing optional file reads as empty text. A required file that cannot be opened fails the
    // test and still returns empty text.
    if (!required && !file.exists())
        return {};
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return QString::fromUtf8(file.readAll());
}

// Lines without comments and blank lines, fields separated by " | ".
QStringList meaningfulLines(const QString& text) {
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Everything after "#" is a comment. Fields are trimmed and rejoined with " | ", so "a|b
        // # note" becomes "a | b".
        const QString content = line.section(QLatin1Char('#'), 0, 0).trimmed();
        if (content.isEmpty())
            continue;
        QStringList fields = content.split(QLatin1Char('|'));
        for (QString& field : fields)
            field = field.trimmed();
        lines.append(fields.join(QStringLiteral(" | ")));
    }
    return lines;
}

struct Options {
    int quantitySet = 1;
    import::QuantityRounding rounding = import::QuantityRounding::HalfUp;
    std::optional<import::NameImportSettings> settings;
    QList<QPair<QString, QString>> units;
};

Options parseOptions(const QString& text) {
    Options options;
    for (const QString& line : meaningfulLines(text)) {
        const QString key = line.section(QLatin1Char('='), 0, 0).trimmed();
        // The value is everything after the first "=", so it may itself contain "=".
        const QString value = line.section(QLatin1Char('='), 1).trimmed();
        if (key == QLatin1String("set")) {
            options.quantitySet = value.toInt();
        } else if (key == QLatin1String("rounding")) {
            options.rounding = import::QuantityRounding(value.toInt());
        } else if (key == QLatin1String("settings")) {
            const QStringList v = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // Five integers separated by spaces. A missing one reads as 0 because
            // QStringList::value returns an empty string.
            options.settings = import::NameImportSettings{v.value(0).toInt(), v.value(1).toInt(),
                                                          v.value(2).toInt(), v.value(3).toInt(),
                                                          v.value(4).toInt()};
        } else if (key == QLatin1String("units")) {
            // Comma-separated "from:to" pairs. The space sign is restored only on the "from" side.
            for (const QString& pair : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
                options.units.append({pair.section(QLatin1Char(':'), 0, 0)
                                          .trimmed()
                                          .replace(space, QStringLiteral(" ")),
                                      pair.section(QLatin1Char(':'), 1).trimmed()});
        } else {
            ADD_FAILURE() << "unknown option " << key.toStdString();
        }
    }
    return options;
}

// Fills the name masters and their 変換TBL entries; the codes of the masters in list order.
QList<qint16> addMasters(test::ImportServer& server, const QString& masters) {
    QList<qint16> chosen;
    for (const QString& line : meaningfulLines(masters)) {
        const QStringList fields = line.split(QStringLiteral(" | "));
        // The head is the first field, split on spaces: "master <code> <name>" or "entry <master>
        // <code>".
        const QStringList head = fields.first().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const qint16 master = qint16(head.value(1).toInt());
        if (head.value(0) == QLatin1String("master")) {
            chosen.append(master);
            // A master's rank is its place in the file, starting at 1, and only masters listed
            // here are chosen.
            server.addMaster(master, head.value(2), int(chosen.size()));
            continue;
        }
        EXPECT_EQ(head.value(0), QStringLiteral("entry")) << line.toStdString();
        // The seven fields after the head follow ItemText's order.
        auto text = [&](qsizetype i) {
            return fields.value(i).replace(space, QStringLiteral(" "));
        };
        server.addConversion(master, head.value(2),
                             {text(1), text(2), text(3), text(4), text(5), text(6), text(7)});
    }
    return chosen;
}

QString keyText(const QStringList& row) {
    // For example, level 2 with path 3 and 1 gives "2:3.1". Only the first level steps are used,
    // and never more than eight.
    const int level = row[0].toInt();
    QStringList path;
    for (int i = 1; i <= level && i <= 8; ++i)
        path.append(row[i]);
    return row[0] + QLatin1Char(':') + path.join(QLatin1Char('.'));
}

// 変換ワークTBL as the expected file writes it: key and kind, then the named columns.
QStringList caseRows(const test::ImportServer& server, const QString& workDatabase,
                     const QStringList& columns) {
    QStringList selected{QStringLiteral("階層コード１"), QStringLiteral("データ種別")};
    // Inserting each step before the last entry keeps データ種別 at the end, so row[0] is the level,
    // row[1..8] the path, row[9] the kind and the named columns start at 10.
    for (const char* step : {"第１階層１", "第２階層１", "第３階層１", "第４階層１", "第５階層１",
                             "第６階層１", "第７階層１", "第８階層１"})
        selected.insert(selected.size() - 1, QString::fromUtf8(step));
    selected += columns;
    QStringList rows;
    for (const QStringList& row : server.workRows(workDatabase, selected)) {
        QStringList fields{keyText(row) + QLatin1Char(' ') + row[9]};
        for (qsizetype i = 10; i < row.size(); ++i)
            fields.append(QString(row[i]).replace(QLatin1Char(' '), space));
        rows.append(fields.join(QStringLiteral(" | ")));
    }
    return rows;
}

// Goes on past the check's warnings, as a user who has read the list would.
class GoOn : public Prompter {
public:
    MessageAnswer ask(const Message& message) override {
        told.append(message.text);
        // The prompts are kept so that a failed import can print them.
        return message.buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    }
    QStringList told;
};

class ConversionCase : public ::testing::TestWithParam<std::string> {};

} // namespace

TEST_P(ConversionCase, WritesTheExpectedWorkRows) {
    const QString folder = casesFolder + QLatin1Char('/') + QString::fromStdString(GetParam());
    const Options options = parseOptions(readCaseFile(folder, "options", false));
    QStringList expected = meaningfulLines(readCaseFile(folder, "expected"));
    ASSERT_FALSE(expected.isEmpty());
    ASSERT_TRUE(expected.first().startsWith(QLatin1String("columns:")));
    // The first line reads "columns:" followed by space-separated column names. It is removed so
    // that only row lines remain in expected.
    const QStringList columns = expected.takeFirst()
                                    .section(QLatin1Char(':'), 1)
                                    .split(QLatin1Char(' '), Qt::SkipEmptyParts);

    test::ImportServer server;
    if (options.settings)
        server.setNameSettings(*options.settings);
    server.setUnits(options.units);
    QString error;
    const auto tree = test::parseProject(readCaseFile(folder, "project"), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    server.addProject(QStringLiteral("案件"), tree);
    const QList<qint16> chosen = addMasters(server, readCaseFile(folder, "masters", false));
    const import::WorkDatabase work = server.createWork(QStringLiteral("ケース"));

    test::ScriptedPrompter prompter;
    // The chosen masters and the options file drive the conversion. The scripted prompter answers
    // any prompt the conversion raises.
    const import::ConversionOutcome outcome =
        import::convertProject({data::session().projectDatabase(QStringLiteral("案件")), work.name,
                                chosen, options.quantitySet, options.rounding},
                               prompter, Progress{});
    EXPECT_TRUE(outcome.ok);
    const QStringList actual = caseRows(server, work.name, columns);
    EXPECT_EQ(actual, expected) << "actual rows:\n" << actual.join(QLatin1Char('\n')).toStdString();

    // The whole import walks the project once for the check and the conversion together; it
    // writes the same rows.
    QList<import::MasterChoice> masters;
    for (const qint16 code : chosen)
        masters.append({code, true});
    GoOn goOn;
    const import::ImportOutcome imported =
        import::importProject({QStringLiteral("案件"), QStringLiteral("全体"), masters,
                               options.quantitySet, options.rounding},
                              goOn, Progress{});
    // When the check does not complete, the rows from the first conversion are left as they are
    // and this run must have written none.
    if (!imported.check.completed) {
        // A project the check stops (a row of another kind below three summary levels) is
        // refused before anything is converted.
        EXPECT_FALSE(imported.finished);
        EXPECT_EQ(imported.rowsWritten, 0);
        return;
    }
    // On failure, the messages the check raised are printed.
    ASSERT_TRUE(imported.finished) << goOn.told.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(caseRows(server, imported.workDatabase, columns), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConversionCase, ::testing::ValuesIn(caseNames()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             // The folder name is used as the test's name.
                             return param.param;
                         });
