/*
 * Tests the sample projects and the project generator through full walks of their databases.
 * walk() opens a project and collects every row walkProject visits, in visiting order. The sample
 * test compares search keys from detail rows with keys from a demo code table file. The generator
 * tests check seed reproducibility, the share of rows taken from masters, price limits, subfolders
 * and refused requests, partly through the DATATBL list on the host-user connection.
 */
#include "TestServer.h"
#include "data/Connections.h"
#include "data/ProjectWalk.h"
#include "data/Session.h"
#include "data/samples/ProjectGenerator.h"
#include "data/samples/SampleProjects.h"
#include "platform/Cp932.h"
#include "text/TextUtil.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::data;
using namespace zelbor::data::samples;

namespace {

struct Walked {
    WalkResult result;
    QList<BreakdownRow> rows; // in walk order
};

Walked walk(const QString& projectName) {
    // If the project cannot be opened, an empty Walked with a default result is returned.
    Walked walked;
    ProjectHandle project;
    if (!project.openProject(session().projectDatabase(projectName)))
        return walked;
    WalkHooks hooks;
    // The hook copies each visited row and always continues, so the walk covers the whole project.
    hooks.eachRow = [&walked](const WalkPoint& at) {
        walked.rows.append(at.row());
        return WalkStep::Continue;
    };
    walked.result = walkProject(project, hooks);
    return walked;
}

// The search keys a detail record gets in the work database: the row's texts, with the
// specification lines of its specification-only rows that follow it (up to three lines).
QStringList detailRecordKeys(const QList<BreakdownRow>& rows) {
    // Only rows with a non-blank upper name and record attribute "M" produce a key.
    QStringList keys;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const BreakdownRow& row = rows[i];
        if (row.nameUpper.trimmed().isEmpty() || row.recordAttribute != QLatin1String("M"))
            continue;
        QStringList specs;
        // The record's own row always counts. Following rows count while their upper name is
        // empty, and the run stops at the first of them with an empty upper spec. Each counted row
        // gives its non-blank upper and lower specs, and only the first three lines go into the
        // key.
        for (qsizetype j = i; j < rows.size() && (j == i || rows[j].nameUpper.isEmpty()); ++j) {
            if (j > i && rows[j].specUpper.isEmpty())
                break;
            for (const QString& spec : {rows[j].specUpper, rows[j].specLower})
                if (!spec.trimmed().isEmpty())
                    specs.append(spec);
        }
        // The key joins the name texts, then the specs, then the unit of the first price set,
        // separated by '|'.
        keys.append(text::GetSrchKey(row.partName) + text::GetSrchKey(row.nameUpper) +
                    text::GetSrchKey(row.nameLower) + QLatin1Char('|') +
                    text::GetSrchKey(specs.mid(0, 3).join(QString())) + QLatin1Char('|') +
                    text::GetSrchKey(row.sets[0].unit));
    }
    return keys;
}

// The search keys of the conversion rows the code table's records become (the demo's unit
// pairs leave every unit of the table as it is).
QList<QPair<QString, QString>> codeTableKeys() {
    QFile file(test::fixturePath(QStringLiteral("ribc-codes-small.csv")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QList<QPair<QString, QString>> keys;
    for (const QByteArray& line : file.readAll().split('\n')) {
        QStringList fields;
        QString field;
        bool quoted = false;
        // The line is decoded as CP932 and split on commas outside double quotes. The quote
        // characters are dropped and each field is trimmed.
        for (const QChar c : platform::cp932::decode(line.trimmed())) {
            if (c == u'"')
                quoted = !quoted;
            else if (c == u',' && !quoted)
                fields.append(std::exchange(field, QString()).trimmed());
            else
                field += c;
        }
        fields.append(field.trimmed());
        // Lines without exactly nine fields, such as a trailing empty line, are skipped.
        if (fields.size() != 9)
            continue;
        // Field 1 is the code. The key is built like detailRecordKeys: fields 2–4, then 5–7, then
        // field 8 passed through TruncateAnsi with 4.
        keys.append(
            {fields[1], text::GetSrchKey(fields[2] + fields[3] + fields[4]) + QLatin1Char('|') +
                            text::GetSrchKey(fields[5] + fields[6] + fields[7]) + QLatin1Char('|') +
                            text::GetSrchKey(text::TruncateAnsi(fields[8], 4))});
    }
    return keys;
}

} // namespace

TEST(Samples, ProjectsAreListedWalkedWholeAndMatchTheDemoCodeTable) {
    test::TestServer server;
    QString error;
    const QString folder = *dataFolderFor();
    ASSERT_TRUE(addSampleProjects(folder, &error)) << error.toStdString();
    // A second call fails because the sample databases were already created.
    EXPECT_FALSE(addSampleProjects(folder, &error)); // the databases exist now

    auto listed = hostUserConnection().select(
        QStringLiteral("SELECT 物件名, 物件フォルダ FROM DATATBL ORDER BY 物件名"));
    ASSERT_TRUE(listed);
    QStringList names;
    while (listed->next()) {
        names.append(listed->value(0).toString());
        // Every listed project has the same folder.
        EXPECT_EQ(listed->value(1).toString(), QStringLiteral("ZTK3SVUN\\UN\\DATA\\"));
    }
    EXPECT_EQ(names.size(), 3);

    const Walked typical = walk(typicalProject().name);
    EXPECT_EQ(typical.result.outcome, WalkOutcome::Completed);
    EXPECT_EQ(typical.result.visited, typical.result.total);
    const Walked deep = walk(deepProject().name);
    EXPECT_EQ(deep.result.visited, deep.result.total);
    const auto summaryLevels = [](const Walked& walked) {
        // Finds the highest level any summary row sits on.
        int deepest = 0;
        for (const BreakdownRow& row : walked.rows)
            if (row.kind == QLatin1String("S"))
                deepest = std::max<int>(deepest, row.ownKey.level);
        return deepest;
    };
    EXPECT_EQ(summaryLevels(typical), 3);
    EXPECT_EQ(summaryLevels(deep), 4);
    const Walked empty = walk(emptyProject().name);
    EXPECT_EQ(empty.result.outcome, WalkOutcome::Completed);
    EXPECT_EQ(empty.result.total, 0);

    const QStringList projectKeys = detailRecordKeys(typical.rows);
    QSet<QString> matchedCodes;
    for (const auto& [code, key] : codeTableKeys()) {
        if (projectKeys.contains(key))
            matchedCodes.insert(code);
    }
    // A code counts once if its key appears among the typical project's detail keys, whichever row
    // gave that key.
    EXPECT_EQ(matchedCodes.size(), 31); // every code but the one whose unit is "100"
}

TEST(Generator, SameSeedSameProjectWithTheRequestedShare) {
    test::TestServer server;
    const QList<ItemText> masters{
        {QString(), QStringLiteral("根切り"), QString(), QStringLiteral("機械掘削"), QString(),
         QString(), QStringLiteral("ｍ3")},
        {QString(), QStringLiteral("残土処分"), QString(), QStringLiteral("場外搬出"),
         QStringLiteral("運搬距離　１０ｋｍ"), QStringLiteral("処分費別途"), QStringLiteral("ｍ3")},
    };
    GeneratorOptions options;
    options.rows = 3000;
    options.seed = 7;
    options.masterTexts = masters;
    options.masterSharePercent = 100;
    QString error;
    QList<Walked> walks;
    for (const char* name : {"生成Ａ", "生成Ｂ"}) {
        options.name = QString::fromUtf8(name);
        const auto generated = generateProject(options, &error);
        ASSERT_TRUE(generated) << error.toStdString();
        EXPECT_GE(generated->rows, 3000);
        // The row count may pass the request but stays below 3300 here.
        EXPECT_LT(generated->rows, 3300);
        EXPECT_EQ(generated->fromMasters, generated->details);
        walks.append(walk(options.name));
        EXPECT_EQ(walks.last().result.visited, generated->rows);
    }
    // The same seed produces identical rows, in walk order, in two separate databases.
    EXPECT_TRUE(walks[0].rows == walks[1].rows);

    options.name = QStringLiteral("生成Ｃ");
    options.seed = 8;
    options.masterSharePercent = 0;
    options.subfolder = QStringLiteral("現場\\第二工区");
    const auto other = generateProject(options, &error);
    ASSERT_TRUE(other) << error.toStdString();
    EXPECT_EQ(other->fromMasters, 0);
    const Walked third = walk(options.name);
    EXPECT_FALSE(third.rows == walks[0].rows);
    QSet<QString> kinds;
    for (const BreakdownRow& row : third.rows)
        kinds.insert(row.kind + row.recordAttribute);
    EXPECT_EQ(kinds,
              (QSet<QString>{QStringLiteral("SM"), QStringLiteral("MM"), QStringLiteral("MS"),
                             QStringLiteral("MT"), QStringLiteral("BM")}));
    EXPECT_EQ(
        hostUserConnection().scalar(
            QStringLiteral("SELECT 物件フォルダ FROM DATATBL WHERE 物件名 = ?"), {options.name}),
        std::optional<QVariant>(QStringLiteral("ZTK3SVUN\\UN\\DATA\\現場\\第二工区\\")));
}

TEST(Generator, PricesStayWithinTheChecksLimitUnlessAskedOtherwise) {
    test::TestServer server;
    const auto pricesBeyondTheLimit = [](const QString& name) {
        int beyond = 0;
        for (const BreakdownRow& row : walk(name).rows) {
            if (row.kind != QLatin1String("M") && row.kind != QLatin1String("B"))
                continue;
            for (const PriceSet& set : row.sets)
                beyond += set.unitPrice >= Money::fromInteger(1'000'000'000) ||
                          -set.unitPrice >= Money::fromInteger(1'000'000'000);
        }
        return beyond;
    };
    GeneratorOptions options;
    options.name = QStringLiteral("利用者並み");
    options.rows = 8000;
    QString error;
    ASSERT_TRUE(generateProject(options, &error)) << error.toStdString();
    // By default no unit price reaches that limit, but outOfRangePrices produces at least one that
    // does.
    EXPECT_EQ(pricesBeyondTheLimit(options.name), 0);

    options.name = QStringLiteral("範囲外");
    options.outOfRangePrices = true;
    ASSERT_TRUE(generateProject(options, &error)) << error.toStdString();
    EXPECT_GT(pricesBeyondTheLimit(options.name), 0);
}

TEST(Generator, DrawsFromTheConversionMasterAndRefusesBadRequests) {
    test::TestServer server;
    EXPECT_EQ(conversionMasterTexts(), sampleMasterTexts());
    ASSERT_TRUE(OpenMasterConnections());
    for (int master : {1, 2})
        ASSERT_TRUE(masterConnection().execute(
            QStringLiteral("INSERT INTO 変換TBL (R3_QUELMAR部位名, R3_QUELMAR名称1, "
                           "R3_QUELMAR名称2, R3_QUELMAR摘要1, R3_QUELMAR摘要2, R3_QUELMAR摘要3, "
                           "R3_QUELMAR単位, R3_分類コード, R3_RIBCコード) "
                           "VALUES ('', '普通型枠', '', '基礎部', '', '', 'ｍ2', ?, 'X')"),
            {master}));
    // The two inserted rows differ only in the classification code, and together they give one
    // text.
    const QList<ItemText> texts = conversionMasterTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].nameUpper, QStringLiteral("普通型枠"));

    struct Case {
        QString name;
        qint64 rows;
        int share;
        QString folder;
    };
    // Refused, in order: zero rows, one row over the maximum, a share above 100, a subfolder that
    // climbs upward, a slash in the name, a quote in the name, and a name already generated.
    const Case cases[] = {
        {QStringLiteral("零"), 0, 30, {}},
        {QStringLiteral("過大"), maximumGeneratedRows + 1, 30, {}},
        {QStringLiteral("割合"), 10, 101, {}},
        {QStringLiteral("上へ"), 10, 30, QStringLiteral("..\\..\\MST")},
        {QStringLiteral("名前/不正"), 10, 30, {}},
        {QStringLiteral("a'b"), 10, 30, {}},
        {QStringLiteral("二度"), 10, 30, {}},
    };
    GeneratorOptions first;
    first.name = QStringLiteral("二度");
    first.rows = 10;
    QString error;
    ASSERT_TRUE(generateProject(first, &error)) << error.toStdString();
    for (const Case& c : cases) {
        GeneratorOptions options;
        options.name = c.name;
        options.rows = c.rows;
        options.masterSharePercent = c.share;
        options.subfolder = c.folder;
        error.clear();
        EXPECT_FALSE(generateProject(options, &error)) << c.name.toStdString();
        EXPECT_FALSE(error.isEmpty()) << c.name.toStdString();
    }
    // The refused requests add nothing to DATATBL, which lists only the project "二度".
    EXPECT_EQ(hostUserConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM DATATBL")),
              std::optional<QVariant>(QVariant(qlonglong(1))));
}
