#pragma once

#include <QList>
#include <QString>
#include <array>

// Records of three grid rows, as both editors show them: the QUELMAR texts on the left, the
// RIBC side beside them, and in hidden columns the record's edit flag and each row's place in
// its record. The commands work on a RecordSheet; the windows hand their grid through one.
namespace zelbor::work {

// Columns both editors lay out alike, counted from 1.
namespace recordcolumn {
constexpr int partName = 2;          // 部位
constexpr int name = 3;              // 名称1 and 名称2 on the first two rows
constexpr int specification = 4;     // 摘要1 to 摘要3
constexpr int unit = 5;              // 単位, first row
constexpr int ribcName = 6;          // 細目名称1 to 3
constexpr int ribcSpecification = 7; // 摘要名称1 to 3
constexpr int ribcUnit = 8;          // first row
constexpr int nameMaster = 9;        // the code's name master, first row (hidden)
constexpr int code = 10;             // the RIBC code, first row
constexpr int editFlag = 11;         // first row (hidden)
constexpr int rowInRecord = 12;      // "1" to "3" (hidden)
} // namespace recordcolumn

constexpr int rowsPerRecord = 3;

// The edit flag of a record: loaded and unchanged, loaded and changed; empty for a new record.
namespace editflag {
inline const QString unchanged = QStringLiteral("1");
inline const QString changed = QStringLiteral("2");
} // namespace editflag

// The colour of cells that show whether a line has a code: light yellow with one, light green
// without.
enum class CodeShade { Coded, Uncoded };

// The cells of an editor's grid as the commands see them, counted from 1.
class RecordSheet {
public:
    virtual ~RecordSheet() = default;

    virtual int rowCount() const = 0;
    virtual void setRowCount(int rows) = 0;
    // The last row with a text in any column; 0 when there is none.
    virtual int lastDataRow() const = 0;
    // Outside the sheet a text is empty and writing does nothing.
    virtual QString text(int row, int column) const = 0;
    virtual void setText(int row, int column, const QString& text) = 0;
    virtual void shade(int firstRow, int lastRow, int firstColumn, int lastColumn,
                       CodeShade shade) = 0;
    // The solid line under a record's last row, across all columns.
    virtual void separate(int row) = 0;
};

// A sheet whose records the person edits: records come and go whole, and some cells only the
// program writes.
class EditableSheet : public RecordSheet {
public:
    // Rows inserted before `beforeRow` (one past the last row appends them) are empty and
    // plain; the rows below move down with what they show.
    virtual void insertRows(int beforeRow, int count) = 0;
    virtual void removeRows(int firstRow, int count) = 0;
    // The person cannot type into these cells.
    virtual void protect(int firstRow, int lastRow, int firstColumn, int lastColumn) = 0;
};

// A text of a number cell read as the host's Val reads it: the leading digits (after blanks and
// a sign), 0 when there are none.
qint32 leadingNumber(const QString& text);

bool isRecordStart(const RecordSheet& sheet, int row);

// The first row of the record that holds `row`: the nearest row at or above it marked as a
// record's first row; 0 when there is none.
int recordStart(const RecordSheet& sheet, int row);

// A loaded record becomes changed; a changed or a new one stays as it is.
void markChanged(RecordSheet& sheet, int firstRow);

// Whether the record has a RIBC code.
bool hasCode(const RecordSheet& sheet, int firstRow);

// An entry picked in the master reference window. Line i carries 細目名称i and 摘要名称i; the
// unit, the name master and the code belong to the first line.
struct PickedEntry {
    std::array<QString, 3> names;
    std::array<QString, 3> specifications;
    QString unit;
    QString nameMaster; // R2_分類コード as text
    QString code;
};

// Writes the entry into the RIBC side of the record's three rows.
void writeRibcSide(RecordSheet& sheet, int firstRow, const PickedEntry& entry);

// Which cells of a record show the code shade, which ones only the program writes, and where
// records are separated: each editor has its own sets of cells, the rest is shared.
class RecordStyle {
public:
    struct Cells {
        int firstRowOffset; // 0 to 2 within the record
        int lastRowOffset;
        int firstColumn;
        int lastColumn;
    };

    explicit RecordStyle(QList<Cells> shadedCells, QList<Cells> readOnlyCells = {})
        : shadedCells_(std::move(shadedCells)), readOnlyCells_(std::move(readOnlyCells)) {}

    // Shades the record's cells as coded or not.
    void paint(RecordSheet& sheet, int firstRow, bool coded) const;
    // Shades every record from the one holding `firstRow` to the one holding `lastRow`.
    void paintRecords(RecordSheet& sheet, int firstRow, int lastRow, bool coded) const;
    // Shades every record from the one holding `firstRow` to the one holding `lastRow` by its
    // own code.
    void paintByCode(RecordSheet& sheet, int firstRow, int lastRow) const;
    // What every record of those rows shows whatever its texts: the line under it, its shade
    // and its read-only cells.
    void dress(EditableSheet& sheet, int firstRow, int lastRow) const;
    // The line under the record's last row.
    static void separate(RecordSheet& sheet, int firstRow);

private:
    QList<Cells> shadedCells_;
    QList<Cells> readOnlyCells_;
};

} // namespace zelbor::work
