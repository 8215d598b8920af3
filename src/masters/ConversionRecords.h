#pragma once

#include "platform/Interaction.h"
#include "work/RecordSheet.h"

#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <optional>

// The conversion master editor's records: the conversion rows (変換TBL) of one name master and
// one classification, each on three grid rows, loaded, checked and saved. Statements run on
// masterConnection.
namespace zelbor::masters {

// The editor's 25 columns: the record number, the columns both editors share (2 to 12), and the
// seven search keys the record was loaded with. 13 to 18 are unused.
namespace convcolumn {
using namespace work::recordcolumn;
constexpr int number = 1;
constexpr int firstLoadedKey = 19; // R3_QUELMAR部位名2 … R3_QUELMAR単位2 in 19 to 25
constexpr int count = 25;
} // namespace convcolumn

// A record's seven QUELMAR texts, or their search keys, in the order of the key columns:
// 部位 (both lines), 名称1, 名称2, 摘要1, 摘要2, 摘要3, 単位.
using ConversionTexts = std::array<QString, 7>;

ConversionTexts recordTexts(const work::RecordSheet& sheet, int firstRow);
ConversionTexts searchKeys(const ConversionTexts& texts);
ConversionTexts loadedKeys(const work::RecordSheet& sheet, int firstRow);
// Nothing but half-width blanks in all seven.
bool allBlank(const ConversionTexts& texts);

// Where the person types, with the most CP932 bytes a cell holds; nothing for the cells only the
// program writes. `line` is the row within the record, from 0. The part name's second line
// only continues the first (see work::splitPartName).
constexpr int partNameBytes = 24;
constexpr int nameBytes = 32;
constexpr int specificationBytes = 32;
constexpr int unitBytes = 4;
std::optional<int> typedBytes(int line, int column);

// Shades and read-only cells of the editor's records.
const work::RecordStyle& conversionRecordStyle();

// Told when the name master being edited is no longer there.
inline const QString nameMasterGone =
    QStringLiteral("この複合単価名称ﾏｽﾀｰは他ﾕｰｻﾞｰにより削除されています.");

// The name master and classification whose rows the editor shows.
struct EditedClassification {
    qint16 master = 0;
    qint32 classification = 0;
};

// Fills the sheet with one record per conversion row of the classification whose code the
// name master has (loaded records: edit flag "1", their keys in 19 to 25), in the order of their
// texts, dressed and numbered. False on a database error (the sheet is then empty).
bool LoadConversionRecords(work::EditableSheet& sheet, const EditedClassification& edited,
                           const Progress& progress);

// Whether a save has anything to do: records deleted since the load, a changed record, or a
// new one with a text.
bool HasChanges(const work::RecordSheet& sheet, bool recordsDeleted, const Progress& progress);

// The check before saving, record by record: a text without a code, two records with the same
// search keys, a record whose keys another classification of the name master already holds
// (asked). A failing record is shown (`showRecord` with its first row) before its message.
// False when the check fails.
bool CheckConversionRecords(const work::RecordSheet& sheet, const EditedClassification& edited,
                            Prompter& prompter, const std::function<void(int)>& showRecord,
                            const Progress& progress);

// The row a failing record's first row `row` scrolls to the top of a grid of `rowCount` rows.
int checkTopRow(int row, int rowCount);

// Writes the edits in one transaction: the rows of the deleted records and of loaded records
// whose texts were all blanked go, each new or changed record with a text replaces the row it
// was loaded from and any row with its new keys. Nothing is written on a failure, which is told
// (also a name master deleted meanwhile).
// The sheet is not changed: after a save the records are loaded again.
bool SaveConversionRecords(const work::RecordSheet& sheet, const EditedClassification& edited,
                           const QList<ConversionTexts>& deleted, Prompter& prompter,
                           const Progress& progress);

} // namespace zelbor::masters
