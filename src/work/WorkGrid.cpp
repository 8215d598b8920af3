/*
 * Fills the work data editor's grid from 変換ワークTBL and reads keys and texts back from it. readLines
 * runs one SELECT ordered by 出力順 and turns each row into a Line. fill clears the sheet and hands
 * the lines in order to a Filler. The Filler writes each line as three rows, copies the RIBC
 * values into the loaded columns, and shades each record by the code of its detail group's head.
 * Each row also carries its record's hierarchy key, so recordKey and shownLevel work from the grid
 * alone.
 */
#include "work/WorkGrid.h"

#include "data/Connections.h"
#include "text/TextUtil.h"

#include <QSqlError>
#include <QSqlQuery>

namespace zelbor::work {

using namespace workcolumn;

namespace {

const QStringList pathColumns = {
    QStringLiteral("第１階層１"), QStringLiteral("第２階層１"), QStringLiteral("第３階層１"),
    QStringLiteral("第４階層１"), QStringLiteral("第５階層１"), QStringLiteral("第６階層１"),
    QStringLiteral("第７階層１"), QStringLiteral("第８階層１"),
};

const QString selectLines = QStringLiteral(
    "SELECT 下階層データ種別, 部位名, 名称１, 名称２, 摘要１, 摘要２, 摘要３, 単位, "
    "RIBC細目名称１, RIBC細目名称２, RIBC細目名称３, RIBC摘要名称１, RIBC摘要名称２, "
    "RIBC摘要名称３, RIBC単位名称, RIBC分類コード, RIBCコード, 従属行数, 階層コード１, "
    "第１階層１, 第２階層１, 第３階層１, 第４階層１, 第５階層１, 第６階層１, 第７階層１, "
    "第８階層１ FROM 変換ワークTBL WHERE データ種別 = ?");

// Positions in selectLines.
enum Field {
    // These values must stay in step with selectLines. ChildKind is 0, Unit 7, NameMaster 15, Code
    // 16, Dependents 17 and LevelCode 18, and the eight path columns fill 19 to 26.
    ChildKind,
    PartName,
    Names, // 名称１, 名称２
    Specifications = Names + 2,
    Unit = Specifications + 3,
    RibcNames, // RIBC細目名称１ … ３
    RibcSpecifications = RibcNames + 3,
    RibcUnit = RibcSpecifications + 3,
    NameMaster,
    Code,
    Dependents,
    LevelCode,
    Path,
};

// One record as the grid shows it.
struct Line {
    bool breakdownParent = false;
    QString partName;
    std::array<QString, 2> names;
    std::array<QString, 3> specifications;
    QString unit;
    std::array<QString, 3> ribcNames;
    std::array<QString, 3> ribcSpecifications;
    QString ribcUnit;
    qint32 nameMaster = 0;
    QString code;
    // The number of records after this one that belong to its detail group.
    qint32 dependents = 0;
    data::HierarchyKey key;
};

Line readLine(const QSqlQuery& query) {
    const auto text = [&](int field) { return query.value(field).toString(); };
    Line line;
    line.breakdownParent = text::TrimSpaces(text(ChildKind)) == QLatin1String("B");
    line.partName = text(PartName);
    for (int i = 0; i < 2; ++i)
        line.names[i] = text(Names + i);
    for (int i = 0; i < 3; ++i) {
        line.specifications[i] = text(Specifications + i);
        line.ribcNames[i] = text(RibcNames + i);
        line.ribcSpecifications[i] = text(RibcSpecifications + i);
    }
    line.unit = text(Unit);
    line.ribcUnit = text(RibcUnit);
    line.nameMaster = text::NullToInt(query.value(NameMaster));
    line.code = text(Code);
    // A detail group may be longer than a byte counts.
    line.dependents = std::max(query.value(Dependents).toInt(), 0);
    line.key.level = text::NullToByte(query.value(LevelCode));
    for (int i = 0; i < data::HierarchyKey::depth; ++i)
        line.key.path[i] = text::NullToInt(query.value(Path + i));
    return line;
}

// " AND 階層コード１ = ? AND 第１階層１ = ? …" for the records one level below `key`, with its
// path up to its own level.
QString childrenOf(const data::HierarchyKey& key, QVariantList& values) {
    QString sql = QStringLiteral(" AND 階層コード１ = ?");
    values.append(key.level + 1);
    // Example: a key of level 2 with path {3, 5, …} binds 3, 3 and 5, which selects the level-3
    // records whose first two path numbers are 3 and 5. Path numbers past the key's own level are
    // not compared.
    for (int m = 1; m <= std::min<int>(key.level, data::HierarchyKey::depth); ++m) {
        sql += QStringLiteral(" AND ") + pathColumns[m - 1] + QStringLiteral(" = ?");
        values.append(key.path[m - 1]);
    }
    return sql;
}

std::optional<QList<Line>> readLines(const QString& sql, const QVariantList& values) {
    data::Connection& work = data::workConnection();
    auto query = work.select(sql + QStringLiteral(" ORDER BY 出力順"), values);
    if (!query)
        return std::nullopt;
    QList<Line> lines;
    while (query->next())
        lines.append(readLine(*query));
    // The loop ends both when the rows run out and when fetching fails, so lastError tells the two
    // apart. The error is left on the connection for the caller.
    if (query->lastError().isValid()) {
        work.addError(data::dberror::fromSql(query->lastError()));
        return std::nullopt;
    }
    return lines;
}

class Filler {
public:
    explicit Filler(RecordSheet& sheet) : sheet_(sheet) {}

    void add(const Line& line) {
        // A count of zero means the previous group is complete, so this line heads a new one.
        // Example: a head with dependents 2 sets 9 rows. It and the next two lines take its shade,
        // and after the third add the count is 0 again.
        if (groupRows_ == 0) {
            groupCoded_ = !text::isBlank(line.code);
            groupRows_ = rowsPerRecord * (line.dependents + 1);
            start(line, true);
        } else {
            start(line, false);
        }
        // A dependent line takes the head's shade, whatever its own code.
        workRecordStyle().paint(sheet_, firstRow_, groupCoded_);
        RecordStyle::separate(sheet_, firstRow_);
        groupRows_ -= rowsPerRecord;
    }

private:
    void start(const Line& line, bool headOfGroup) {
        // firstRow_ keeps the record's first row for the painting that add does after start
        // returns.
        firstRow_ = row_ + 1;
        for (int j = 1; j <= rowsPerRecord; ++j) {
            const int r = nextRow();
            const bool first = j == 1;
            if (first) {
                if (line.breakdownParent)
                    sheet_.setText(r, breakdownParent, QStringLiteral("1"));
                sheet_.setText(r, partName, line.partName);
                sheet_.setText(r, unit, line.unit);
                if (headOfGroup)
                    sheet_.setText(r, groupHead, QStringLiteral("1"));
            }
            if (j <= 2)
                sheet_.setText(r, name, line.names[j - 1]);
            // Names fill only the first two rows and specifications all three. Part name, unit,
            // code and flags go on the first row only.
            sheet_.setText(r, specification, line.specifications[j - 1]);
            const QString ribcUnitText = first ? line.ribcUnit : QString();
            // Rows 2 and 3 get "0" in the name master column rather than an empty text.
            const QString master = first ? QString::number(line.nameMaster) : QStringLiteral("0");
            const QString codeText = first ? line.code : QString();
            setTwice(r, ribcName, loadedName, line.ribcNames[j - 1]);
            setTwice(r, ribcSpecification, loadedSpecification, line.ribcSpecifications[j - 1]);
            sheet_.setText(r, ribcUnit, ribcUnitText);
            sheet_.setText(r, nameMaster, master);
            sheet_.setText(r, code, codeText);
            if (first) {
                sheet_.setText(r, loadedUnit, ribcUnitText);
                sheet_.setText(r, loadedNameMaster, master);
                sheet_.setText(r, loadedCode, codeText);
                sheet_.setText(r, editFlag, editflag::unchanged);
            }
            // The key goes on all three rows, so recordKey can read it from any row of the record.
            sheet_.setText(r, levelCode, QString::number(line.key.level));
            for (int i = 0; i < data::HierarchyKey::depth; ++i)
                sheet_.setText(r, firstPath + i, QString::number(line.key.path[i]));
            sheet_.setText(r, rowInRecord, QString::number(j));
        }
    }

    void setTwice(int row, int column, int loadedColumn, const QString& value) {
        sheet_.setText(row, column, value);
        sheet_.setText(row, loadedColumn, value);
    }

    int nextRow() {
        ++row_;
        // The sheet grows by gridGrowth rows at a time, and fill trims the surplus afterwards.
        if (row_ > sheet_.rowCount())
            sheet_.setRowCount(sheet_.rowCount() + gridGrowth);
        return row_;
    }

    RecordSheet& sheet_;
    int row_ = 0;
    int firstRow_ = 0;
    // Rows of the open detail group still to come, and whether its head has a code.
    qint64 groupRows_ = 0;
    bool groupCoded_ = false;
};

bool fill(RecordSheet& sheet, const QString& sql, const QVariantList& values,
          const Progress& progress) {
    // Clearing the sheet first leaves it empty when the read fails.
    sheet.setRowCount(0);
    const auto lines = readLines(sql, values);
    if (!lines)
        return false;
    sheet.setRowCount(gridGrowth);
    const int count = static_cast<int>(lines->size());
    // With no lines the progress range is never set, and the sheet ends with zero rows.
    if (count > 0)
        progress.setValue(0, count);
    Filler filler(sheet);
    int done = 0;
    for (const Line& line : *lines) {
        filler.add(line);
        progress.setValue(++done, count);
    }
    sheet.setRowCount(sheet.lastDataRow());
    return true;
}

} // namespace

const RecordStyle& workRecordStyle() {
    // Only one cell set: columns 6 to 10 of all three rows, with no read-only cells.
    static const RecordStyle style({{0, rowsPerRecord - 1, ribcName, code}});
    return style;
}

bool LoadLevelView(RecordSheet& sheet, const QList<data::HierarchyKey>& levels,
                   const Progress& progress) {
    // An empty list clears the sheet without running a query and counts as success.
    if (levels.isEmpty()) {
        sheet.setRowCount(0);
        return true;
    }
    QVariantList values{QStringLiteral("M")};
    QString sql = selectLines;
    for (const data::HierarchyKey& level : levels)
        sql += childrenOf(level, values);
    return fill(sheet, sql, values, progress);
}

bool LoadBreakdownView(RecordSheet& sheet, const data::HierarchyKey& parent,
                       const Progress& progress) {
    QVariantList values{QStringLiteral("B")};
    const QString sql = selectLines + childrenOf(parent, values);
    return fill(sheet, sql, values, progress);
}

data::HierarchyKey recordKey(const RecordSheet& sheet, int row) {
    data::HierarchyKey key;
    // The texts are read with leadingNumber and clamped to the key's ranges: "300" gives level
    // 255, and a text without digits gives 0.
    key.level = static_cast<quint8>(std::clamp(leadingNumber(sheet.text(row, levelCode)), 0, 255));
    for (int i = 0; i < data::HierarchyKey::depth; ++i)
        key.path[i] = static_cast<qint16>(
            std::clamp(leadingNumber(sheet.text(row, firstPath + i)), -32768, 32767));
    return key;
}

std::array<std::array<QString, 4>, rowsPerRecord> quelmarTexts(const RecordSheet& sheet,
                                                               int firstRow) {
    std::array<std::array<QString, 4>, rowsPerRecord> texts;
    for (int line = 0; line < rowsPerRecord; ++line) {
        // Columns 2 to 5 in order: part name, name, specification and unit.
        for (int column = 0; column < 4; ++column)
            texts[line][column] = sheet.text(firstRow + line, partName + column);
    }
    return texts;
}

WorkCsvScope shownLevel(const RecordSheet& sheet) {
    WorkCsvScope scope;
    if (sheet.lastDataRow() == 0)
        return scope;
    const data::HierarchyKey first = recordKey(sheet, 1);
    // The shown records are one level below their summary record. Example: a first record of level
    // 3 with path {2, 4, 1, …} gives level 2 and path {2, 4, 0, …}. Outside 1 to 8 the path stays
    // all zero, and byLevel is left false.
    scope.level = first.level - 1;
    if (scope.level >= 1 && scope.level <= data::HierarchyKey::depth) {
        for (int i = 0; i < scope.level; ++i)
            scope.path[i] = first.path[i];
    }
    return scope;
}

} // namespace zelbor::work
