/*
 * Checks the suggest command: it lists candidate codes for the lines of an imported work, and it
 * applies only the candidates at or above a score. The first import into work A provides the
 * lines. Suggest lists them, applies some, and lists again to see which keys are gone. A second
 * import into work B must then code exactly the applied lines as well.
 */
#include "CliRun.h"
#include "TempHome.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace zelbor;
using test::CliRun;

namespace {

// Returns -1 when the summary line is missing, so two missing counts would compare -1 with -1 plus
// count.
int detailsWithACode(const CliRun& import) {
    const auto match =
        QRegularExpression(QStringLiteral("details with a code:\\s*(\\d+)")).match(import.out);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// A key is the first tab field of a line. One key can appear on several lines, one for each
// candidate, so duplicates are removed and the first order is kept.
QStringList keysOf(const QString& listing) {
    QStringList keys;
    for (const QString& line : listing.split(u'\n', Qt::SkipEmptyParts))
        keys.append(line.section(u'\t', 0, 0));
    keys.removeDuplicates();
    return keys;
}

} // namespace

TEST(SuggestCli, ListsCandidatesAppliesOnlyWhatIsAskedAndTheNextImportFindsIt) {
    test::TempHome home;
    const QString demo = home.path() + QStringLiteral("/demo");
    ASSERT_EQ(test::zelborctl({QStringLiteral("demo"), demo}).exitCode, 0);
    const auto run = [&demo](QStringList arguments) {
        return test::zelborctl(QStringList{QStringLiteral("--home"), demo} + arguments);
    };
    // Only the work name varies, so both imports read the same project with the same masters and
    // answers.
    const auto import = [&run](const QString& work) {
        return run({QStringLiteral("import"), QStringLiteral("--project"),
                    QStringLiteral("青葉台事務所ビル新築工事"), QStringLiteral("--work"), work,
                    QStringLiteral("--masters"), QStringLiteral("all"), QStringLiteral("--yes")});
    };
    const CliRun first = import(QStringLiteral("A"));
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();

    const CliRun listed = run({QStringLiteral("suggest"), QStringLiteral("--work"),
                               QStringLiteral("A"), QStringLiteral("--top"), QStringLiteral("2")});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    // A line holds a key of nine comma-separated integers (the first non-negative, the rest
    // possibly negative), then 1 or 2, an integer, a field of exactly 69 non-tab characters, and a
    // score such as 0.731.
    const QRegularExpression shape(
        QStringLiteral("^\\d+(,-?\\d+){8}\\t[12]\\t\\d+\\t[^\\t]{69}\\t[01]\\.\\d{3}$"));
    const QStringList lines = listed.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines)
        EXPECT_TRUE(shape.match(line).hasMatch()) << line.toStdString();
    // Listing changes nothing.
    EXPECT_EQ(run({QStringLiteral("suggest"), QStringLiteral("--work"), QStringLiteral("A"),
                   QStringLiteral("--top"), QStringLiteral("2")})
                  .out,
              listed.out);

    // --top 1 keeps one candidate per key, and --apply-above 0.2 applies those that score at least
    // 0.2.
    const CliRun applied = run({QStringLiteral("suggest"), QStringLiteral("--work"),
                                QStringLiteral("A"), QStringLiteral("--top"), QStringLiteral("1"),
                                QStringLiteral("--apply-above"), QStringLiteral("0.2")});
    ASSERT_EQ(applied.exitCode, 0) << applied.err.toStdString();
    // Without a match, captured(1) is empty and toInt gives 0, which the EXPECT_GT below then
    // catches.
    const auto count = QRegularExpression(QStringLiteral("(\\d+) line\\(s\\) took"))
                           .match(applied.err)
                           .captured(1)
                           .toInt();
    int expected = 0;
    // section from index 4 takes the fifth field, the score, and the comparison adds 1 or 0.
    // Scores of 0.350, 0.200 and 0.150 give 2, since 0.200 passes the >= test.
    for (const QString& line : applied.out.split(u'\n', Qt::SkipEmptyParts))
        expected += line.section(u'\t', 4).toDouble() >= 0.2;
    EXPECT_GT(count, 0);
    EXPECT_EQ(count, expected);
    const QStringList remaining =
        keysOf(run({QStringLiteral("suggest"), QStringLiteral("--work"), QStringLiteral("A")}).out);
    // Each applied line removes exactly one key from the full listing, so 10 keys minus 2 applied
    // must leave 8.
    EXPECT_EQ(remaining.size(), keysOf(listed.out).size() - count);
    // The suggest runs must leave no login record on the work's database C30R_A.
    EXPECT_FALSE(run({QStringLiteral("users")}).out.contains(QStringLiteral("C30R_A")));

    // The registered conversions code the same lines at the next import.
    const CliRun second = import(QStringLiteral("B"));
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    // If the first import coded 40 details and 3 lines were applied, the second must report 43.
    EXPECT_EQ(detailsWithACode(second), detailsWithACode(first) + count);

    // The test expects exit code 2 for a minimum score of 2.
    EXPECT_EQ(run({QStringLiteral("suggest"), QStringLiteral("--work"), QStringLiteral("A"),
                   QStringLiteral("--min-score"), QStringLiteral("2")})
                  .exitCode,
              2);
}
