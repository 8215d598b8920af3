#pragma once

#include "platform/Interaction.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <memory>

// Readers of RIBC composite unit-price code tables: nine text fields a record (1 ignored, 2 the
// 69-character code, 3–5 detail names, 6–8 specification names, 9 the RIBC unit), from a CSV
// file or from the first sheet of a workbook (.xls, or .xlsx beyond what the host reads).
namespace zelbor::masters {

inline constexpr int ribcFieldCount = 9;

struct RibcRecord {
    std::array<QString, ribcFieldCount> fields; // field 1 at index 0
    int position = 0;                           // progress value once this record is done
};

class RibcRecordSource {
public:
    enum class Read {
        Record,
        End,
        Incomplete, // the file ends inside a record
    };

    virtual ~RibcRecordSource() = default;
    virtual int progressMaximum() const = 0;
    virtual Read next(RibcRecord& record) = 0;
};

// CP932 text, no header; a stream of values nine to a record. A value ends at a comma or a line
// end; a value in double quotes may hold commas and line ends ("" stands for one quote); blanks
// around a value are dropped; lines holding nothing but blanks are passed over.
class RibcCsvReader : public RibcRecordSource {
public:
    explicit RibcCsvReader(const QByteArray& cp932Text);

    // The number of lines of the file.
    int progressMaximum() const override { return lines_; }
    Read next(RibcRecord& record) override;

private:
    bool nextValue(QString& value);
    void skipBlankLines();
    void skipBlanks();
    bool atLineEnd() const;
    void consumeLineEnd();

    QString text_;
    qsizetype position_ = 0;
    bool atLineStart_ = true;
    int lines_ = 0;
    int records_ = 0;
};

enum class RibcFileKind { Csv, Workbook, OpenXmlWorkbook, Other };

// By the ending of the name, without regard to case: "csv", "xls" or "xlsx".
RibcFileKind ribcFileKindOf(const QString& path);

// The file dialog's filter for code tables (Qt's form).
inline const QString ribcFileFilter = QStringLiteral("CSVﾌｧｲﾙ､EXCELﾌｧｲﾙ(*.csv *.xls *.xlsx)");

inline const QString notACodeTableMessage =
    QStringLiteral("選択したﾌｧｲﾙはRIBCの複合単価ｺｰﾄﾞTBLではありません。");
inline const QString notJapaneseWindowsTextMessage =
    QStringLiteral("選択したﾌｧｲﾙの文字ｺｰﾄﾞはｼﾌﾄJIS(日本語Windowsの文字ｺｰﾄﾞ)ではありません。");

struct OpenedRibcFile {
    std::unique_ptr<RibcRecordSource> source; // null when the file could not be opened
    QString message;                          // why not
    MessageIcon icon = MessageIcon::None;
};

// Opens a code table at a Windows-form or native path, by its kind. A CSV file that is not text
// of the Japanese Windows code page (a UTF-8 or UTF-16 byte-order mark, or bytes that make no
// character) is not opened: its names would be read garbled.
OpenedRibcFile OpenRibcFile(const QString& path);

} // namespace zelbor::masters
