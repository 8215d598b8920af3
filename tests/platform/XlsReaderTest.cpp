// libgsf before Qt: GLib headers use names that Qt defines as macros.
#include "platform/xls/XlsReader.h"

#include "TempHome.h"
#include "WorkbookFixtures.h"
#include "platform/Cp932.h"
#include "platform/xls/Biff.h"
#include "platform/xls/CompoundFile.h"
#include "platform/xls/XlsxReader.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gtest/gtest.h>
#include <memory>

using namespace zelbor;
using namespace zelbor::platform;
using namespace zelbor::platform::xls;
namespace type = biff::type;

namespace {

const QString codesWorkbook = QStringLiteral("ribc-codes-small.xls");
// The LibreOffice-written rich table is the base for the rewrapped, patched and damaged copies
// below.
const QString richWorkbook = QStringLiteral("xls/codes-rich-libreoffice.xls");

// The reader is chosen by extension: .xlsx files go to XlsxReader, every other name to XlsReader.
std::unique_ptr<WorkbookReader> readerFor(const QString& path) {
    if (path.endsWith(QStringLiteral(".xlsx")))
        return std::make_unique<XlsxReader>();
    return std::make_unique<XlsReader>();
}

// Every row of the selected sheet, columns A to I, empty where a cell has no value.
QList<QStringList> cellsOf(const WorkbookReader& reader) {
    QList<QStringList> rows;
    for (int row = 0; row < reader.rowCount(); ++row) {
        QStringList fields;
        for (int column = 0; column < 9; ++column)
            fields.append(reader.cellText(row, column).value_or(QString()));
        rows.append(fields);
    }
    return rows;
}

// The records of the code table's CSV twin, each value trimmed (only commas are ever quoted).
QList<QStringList> csvRecords() {
    QList<QStringList> records;
    const QString text =
        cp932::decode(test::readFile(test::fixturePath(QStringLiteral("ribc-codes-small.csv"))));
    // Splitting on quote marks puts quoted text at odd indices: 1,"柱,梁",x gives the pieces "1,",
    // "柱,梁" and ",x", which end as the three fields 1, 柱,梁 and x.
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        QStringList fields;
        const QStringList pieces = line.split(u'"');
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            // A quoted piece continues the field opened just before the quote, so the commas
            // inside it stay in that field.
            if (i % 2 == 1) {
                fields.last() += pieces[i];
                continue;
            }
            const QStringList parts = pieces[i].split(u',');
            for (qsizetype j = 0; j < parts.size(); ++j) {
                // The first comma part after a quoted piece is the rest of that same field, not a
                // new one.
                if (j == 0 && !fields.isEmpty())
                    fields.last() += parts[j];
                else
                    fields.append(parts[j]);
            }
        }
        for (QString& field : fields)
            field = field.trimmed();
        records.append(fields);
    }
    return records;
}

// Rows from the second on, columns A to I, up to the first row whose B holds no value.
QList<QStringList> readCodeRecords(const XlsReader& reader) {
    QList<QStringList> records;
    // The loop ends at the first row whose B is nullopt; a B holding empty text still counts as a
    // value and keeps it going.
    for (int row = 1; reader.cellText(row, 1).has_value(); ++row) {
        QStringList fields;
        for (int column = 0; column < 9; ++column)
            fields.append(reader.cellText(row, column).value_or(QString()).trimmed());
        records.append(fields);
    }
    return records;
}

// A compound file of the given streams below the root, with sectors of the given size.
QByteArray compoundFile(const QList<std::pair<QByteArray, QByteArray>>& streams,
                        int sectorSize = 512) {
    // gsf_outfile_msole_new_full takes the big sector size and a small block size of 64; the
    // streams are added below the root in the order given.
    GsfOutput* sink = gsf_output_memory_new();
    GsfOutfile* file = gsf_outfile_msole_new_full(sink, sectorSize, 64);
    for (const auto& [name, data] : streams) {
        GsfOutput* stream = gsf_outfile_new_child(file, name.constData(), FALSE);
        gsf_output_write(stream, data.size(), reinterpret_cast<const guint8*>(data.constData()));
        // Each stream is closed before it is released, so its data has been written into the file.
        gsf_output_close(stream);
        g_object_unref(stream);
    }
    // Closing the outfile writes its directory and tables into the memory sink; only then are the
    // sink's bytes complete.
    gsf_output_close(GSF_OUTPUT(file));
    // QByteArray copies the sink's bytes here, which has to happen before the sink is released
    // below.
    const QByteArray bytes(
        reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink))),
        qsizetype(gsf_output_size(sink)));
    g_object_unref(file);
    g_object_unref(sink);
    return bytes;
}

QByteArray workbookStreamOf(const QByteArray& file) {
    // The file must parse and hold a Workbook stream: both optionals are dereferenced without a
    // check.
    return *CompoundFile::parse(file)->rootStream(QByteArrayLiteral("Workbook"));
}

// The fixture with its Workbook stream changed by `change` (given the stream and its records).
QByteArray
withChangedStream(const QString& fixture,
                  const std::function<void(QByteArray&, const QList<biff::Record>&)>& change) {
    // Record offsets index straight into the copy, so changes that overwrite bytes in place land
    // on the intended records.
    const QByteArray stream = workbookStreamOf(test::readFile(test::fixturePath(fixture)));
    QByteArray changed = stream;
    change(changed, biff::splitRecords(stream).value());
    // Only the changed Workbook stream goes into the new compound file; the fixture's other
    // streams are left out.
    return compoundFile({{QByteArrayLiteral("Workbook"), changed}});
}

const biff::Record& firstOfType(const QList<biff::Record>& records, quint16 recordType) {
    // The caller must pass a type that occurs in the list.
    return *std::find_if(records.begin(), records.end(),
                         [&](const biff::Record& record) { return record.type == recordType; });
}

// The same file with the third sector of the Workbook stream's chain pointing back at its first.
QByteArray withLoopInWorkbookChain(QByteArray file) {
    const auto u32 = [&](qsizetype at) {
        return qFromLittleEndian<quint32>(file.constData() + at);
    };
    // The header's 16-bit value at offset 30 is the sector size as a power of two: 9 gives 512
    // bytes.
    const qsizetype sectorSize = qsizetype(1) << qFromLittleEndian<quint16>(file.constData() + 30);
    // Sector n starts after the 512-byte header, at 512 + n times the sector size.
    const auto sectorAt = [&](quint32 sector) { return 512 + qsizetype(sector) * sectorSize; };
    // The FAT sector holding an entry is found in the header's list of FAT sectors at offset 76;
    // with 512-byte sectors each holds 128 entries, so entry 300 lies in the third listed FAT
    // sector, at byte (300 mod 128) × 4 = 176.
    const auto fatAt = [&](quint32 sector) {
        return sectorAt(u32(76 + 4 * (sector / (sectorSize / 4)))) +
               (sector % (sectorSize / 4)) * 4;
    };
    // Directory names are UTF-16LE with a terminating zero; these 18 bytes are Workbook and that
    // zero.
    const QByteArray name = QByteArray("W\0o\0r\0k\0b\0o\0o\0k\0\0\0", 18);
    // The directory chain starts at the sector named at header offset 48 and follows the FAT until
    // a value of 0xFFFFFFFA or above, which marks an end rather than a sector.
    for (quint32 directory = u32(48); directory < 0xFFFFFFFA; directory = u32(fatAt(directory))) {
        // Directory entries are 128 bytes each.
        for (qsizetype entry = 0; entry < sectorSize; entry += 128) {
            const qsizetype at = sectorAt(directory) + entry;
            if (file.mid(at, name.size()) != name)
                continue;
            // An entry's first sector is at its offset 116.
            const quint32 first = u32(at + 116);
            // Following the FAT twice from the first sector reaches the third, so the stream must
            // span at least three sectors of the regular FAT.
            const quint32 third = u32(fatAt(u32(fatAt(first))));
            // Writing the first sector's number into the third sector's FAT entry sends the chain
            // back to its start, a loop of three sectors.
            qToLittleEndian(first, file.data() + fatAt(third));
            return file;
        }
    }
    // Reached only when no directory entry is named Workbook.
    ADD_FAILURE() << "no Workbook stream";
    return file;
}

// A compound file whose directory entries hang one below the other, `depth` deep.
QByteArray deepDirectory(quint32 depth) {
    constexpr qsizetype sector = 512;
    // Four 128-byte entries fit in a 512-byte sector, so 50000 entries need 12500 directory
    // sectors.
    const quint32 directorySectors = (depth + 3) / 4;
    // Each FAT sector maps 128 sectors and the FAT also has to map its own sectors, hence the
    // extra one: 12500 directory sectors give 98 + 1 = 99 FAT sectors, mapping 12672 sectors,
    // enough for the 12599 in use.
    const quint32 fatSectors = (directorySectors + 127) / 128 + 1;
    // The 512-byte header comes first, then the FAT sectors, then the directory sectors.
    QByteArray file(512 + qsizetype(fatSectors + directorySectors) * sector, '\0');
    const auto put32 = [&](qsizetype at, quint32 value) {
        qToLittleEndian(value, file.data() + at);
    };
    // The signature and header fields a reader checks, including the sector shift of 9 at offset
    // 30 that withLoopInWorkbookChain reads as 512-byte sectors.
    file.replace(0, 8, QByteArray::fromHex("D0CF11E0A1B11AE1"));
    qToLittleEndian<quint16>(0x3E, file.data() + 24);
    qToLittleEndian<quint16>(3, file.data() + 26);
    qToLittleEndian<quint16>(0xFFFE, file.data() + 28);
    qToLittleEndian<quint16>(9, file.data() + 30);
    qToLittleEndian<quint16>(6, file.data() + 32);
    // The FAT sector count goes at 44, and the directory starts at sector fatSectors (offset 48),
    // right after the FAT.
    put32(44, fatSectors);
    put32(48, fatSectors);
    put32(56, 4096);
    put32(60, 0xFFFFFFFE);
    put32(68, 0xFFFFFFFE);
    // The header lists at most 109 FAT sectors, so fatSectors must stay at or below 109; 50000
    // entries need 99.
    for (quint32 i = 0; i < 109; ++i)
        put32(76 + 4 * i, i < fatSectors ? i : 0xFFFFFFFF);
    // FAT sectors are marked 0xFFFFFFFD, each directory sector points at the next with the last
    // ending the chain at 0xFFFFFFFE, and every remaining entry is free.
    for (quint32 i = 0; i < fatSectors * 128; ++i) {
        quint32 next = 0xFFFFFFFF;
        if (i < fatSectors)
            next = 0xFFFFFFFD;
        else if (i < fatSectors + directorySectors)
            next = i + 1 < fatSectors + directorySectors ? i + 1 : 0xFFFFFFFE;
        put32(512 + 4 * i, next);
    }
    // Entry 0 is the root (type 5) with entry 1 as its child; entries 1 to depth − 2 each name the
    // next as left sibling, so every entry after the root hangs below the one before it.
    for (quint32 entry = 0; entry < depth; ++entry) {
        const qsizetype at = 512 + qsizetype(fatSectors) * sector + entry * 128;
        // Each entry is named S: one UTF-16 character plus the terminating zero gives the name
        // length 4 at offset 64.
        file[at] = 'S';
        qToLittleEndian<quint16>(4, file.data() + at + 64);
        file[at + 66] = entry == 0 ? 5 : 2;
        put32(at + 68, entry > 0 && entry + 1 < depth ? entry + 1 : 0xFFFFFFFF);
        put32(at + 72, 0xFFFFFFFF);
        put32(at + 76, entry == 0 ? 1 : 0xFFFFFFFF);
        // Every entry starts at end of chain with size zero, so only the directory tree itself is
        // there to read.
        put32(at + 116, 0xFFFFFFFE);
    }
    return file;
}

} // namespace

TEST(WorkbookReaders, ShowWhatTheSpreadsheetShowsWhoeverWroteTheWorkbook) {
    // Each file in richCodeTables must show the same cells as the spreadsheet, whether XlsReader
    // or XlsxReader reads it.
    for (const QString& table : test::richCodeTables()) {
        SCOPED_TRACE(table.toStdString());
        const std::unique_ptr<WorkbookReader> reader = readerFor(table);
        const WorkbookStatus status = reader->open(test::fixturePath(table));
        // describe(status) puts the reason for a failed open into the failure message.
        ASSERT_TRUE(status.ok()) << describe(status).toStdString();
        EXPECT_EQ(reader->sheetNames(),
                  QStringList({QStringLiteral("複合単価ｺｰﾄﾞTBL"), QStringLiteral("参考")}));
        const QList<QStringList> cells = cellsOf(*reader);
        const QList<QStringList> shown = test::shownCells(table);
        // shownCells holds the expected text of every row, columns A to I.
        ASSERT_EQ(cells.size(), shown.size());
        for (qsizetype row = 0; row < shown.size(); ++row) {
            for (int column = 0; column < 9; ++column)
                EXPECT_EQ(cells[row][column], shown[row][column]) << row + 1 << ',' << column;
        }
        // What the table holds, beyond what the spreadsheet's export agrees on.
        EXPECT_EQ(cells[2][2].size(), 4440);                             // 16-bit over a record
        EXPECT_EQ(cells[2][5].size(), 9000);                             // 8-bit over a record
        EXPECT_EQ(cells[3][3].size(), 10000);                            // over three records
        EXPECT_TRUE(cells[3][5].endsWith(QStringLiteral("ｺﾝｸﾘｰﾄ打設"))); // 8-bit, then 16-bit
        EXPECT_EQ(cells[4][2], QStringLiteral("異形鉄筋 SD345"));        // rich text
        EXPECT_EQ(cells[5][1].size(), 69);                               // a formula's text result
        EXPECT_EQ(cells[5][0], QStringLiteral("5"));                     // a formula's number
        EXPECT_EQ(cells[7][4], QStringLiteral("2024/04/01 09:30:15"));
        EXPECT_EQ(reader->cellText(8, 3), QString());          // an empty text is a value
        EXPECT_EQ(reader->cellText(9, 3), std::nullopt);       // covered by a merged area
        EXPECT_EQ(reader->cellText(12, 1), std::nullopt);      // the end of the records
        EXPECT_EQ(cells[10][2], QStringLiteral("非表示の行")); // a hidden row is read

        // Selecting the second sheet switches the sheet that cellText reads.
        ASSERT_TRUE(reader->selectSheet(1).ok());
        EXPECT_EQ(reader->cellText(1, 2), QStringLiteral("第２シートの明細"));
        // Index 2 is past the two sheets, so selection fails with NoSuchSheet.
        EXPECT_EQ(reader->selectSheet(2).error, WorkbookError::NoSuchSheet);
    }
}

TEST(XlsReader, ReadsTheCodeTableAsTheSpreadsheetShowsIt) {
    XlsReader reader;
    ASSERT_TRUE(reader.open(test::fixturePath(codesWorkbook)).ok());
    EXPECT_EQ(reader.sheetNames(),
              QStringList({QStringLiteral("複合単価ｺｰﾄﾞTBL"), QStringLiteral("参考")}));

    const QList<QStringList> records = readCodeRecords(reader);
    // csvRecords trims every value just as readCodeRecords trims every cell, so the two compare
    // field by field.
    EXPECT_EQ(records, csvRecords());
    // These are sheet rows 2 to 34; reading stops at row 35, whose B is blank.
    ASSERT_EQ(records.size(), 33);
    EXPECT_EQ(records[31][8], QStringLiteral("100"));
    // A CSV field quoted for its comma reads as one value.
    EXPECT_EQ(records[19][3], QStringLiteral("柱,梁"));

    // Row 35: B is a BLANK record (no value), C holds text; row 36 lies beyond the end.
    EXPECT_EQ(reader.cellText(34, 1), std::nullopt);
    EXPECT_EQ(reader.cellText(34, 2), QStringLiteral("（以下余白）"));
    EXPECT_EQ(reader.cellText(35, 0), QStringLiteral("35"));
    // rowCount is one past the last row holding a record, index 35, so a row at rowCount reads as
    // nullopt.
    EXPECT_EQ(reader.rowCount(), 36);
    EXPECT_EQ(reader.cellText(reader.rowCount(), 0), std::nullopt);
    EXPECT_EQ(reader.cellText(0, 1), QStringLiteral("複合単価ｺｰﾄﾞ"));
}

TEST(XlsReader, ReadsTheTemplateWhoseWorkbookLivesInTheMiniStream) {
    XlsReader reader;
    // This template's Workbook stream lives in the compound file's mini stream, so it is read
    // through the mini sectors rather than regular ones.
    ASSERT_TRUE(reader.open(test::fixturePath(QStringLiteral("内訳書交換書式.xls"))).ok());
    ASSERT_TRUE(reader.selectSheet(1).ok());
    // Column B of the second sheet, rows 1 to 7: text, numbers in their general form, a date and
    // full-width text.
    const QStringList expected = {QStringLiteral("値"),         QStringLiteral("2"),
                                  QStringLiteral("2024/04/01"), QStringLiteral("1234567.5"),
                                  QStringLiteral("2469135"),    QStringLiteral("ＲＣ造　地上３階"),
                                  QStringLiteral("1.2345678")};
    for (int row = 0; row < expected.size(); ++row)
        EXPECT_EQ(reader.cellText(row, 1), expected[row]) << row;
}

TEST(XlsReader, ReadsCompoundFilesOfEverySectorSize) {
    // The rich workbook's stream is rewrapped in new compound files of each sector size.
    const QByteArray stream = workbookStreamOf(test::readFile(test::fixturePath(richWorkbook)));
    XlsReader original;
    ASSERT_TRUE(original.open(test::fixturePath(richWorkbook)).ok());
    for (int sectorSize : {512, 4096}) {
        XlsReader reader;
        const WorkbookStatus status =
            reader.read(compoundFile({{QByteArrayLiteral("Workbook"), stream}}, sectorSize));
        ASSERT_TRUE(status.ok()) << sectorSize << ' ' << describe(status).toStdString();
        // Both sector sizes must yield exactly the cells read from the unchanged file.
        EXPECT_EQ(cellsOf(reader), cellsOf(original)) << sectorSize;
    }
}

TEST(XlsReader, RefusesWhatItCannotReadAndSaysWhy) {
    test::TempHome home;
    // A record's offset points at its 4-byte header, so the patch's bytes 0 and 1 are the record
    // type and its data starts at byte 4.
    const auto patchGlobals = [](quint16 recordType, const std::function<void(char*)>& patch) {
        return withChangedStream(richWorkbook, [=](QByteArray& stream, const auto& records) {
            patch(stream.data() + firstOfType(records, recordType).offset);
        });
    };
    struct Case {
        const char* name;
        QByteArray file;
        WorkbookError error;
        QString detail;
    };
    // The encrypted case relabels the WINDOW1 record as FILEPASS; the chart case sets data byte 5
    // of the first BOUNDSHEET, its sheet type, to 2.
    const Case cases[] = {
        {"a text file", "No,Code\r\n1,ABC\r\n", WorkbookError::NotAWorkbook, QString()},
        {"BIFF7 by Gnumeric",
         test::readFile(test::fixturePath(QStringLiteral("xls/codes-rich-gnumeric-biff7.xls"))),
         WorkbookError::OldFormat, QStringLiteral("BIFF5/BIFF7")},
        {"BIFF2, a plain file", QByteArray::fromHex("0900040002001000") + QByteArray(64, '\0'),
         WorkbookError::OldFormat, QStringLiteral("BIFF2")},
        {"encrypted (FILEPASS)",
         patchGlobals(0x003D /* WINDOW1 */,
                      [](char* record) { qToLittleEndian(type::FilePass, record); }),
         WorkbookError::Encrypted, QString()},
        {"the first sheet listed as a chart",
         patchGlobals(type::BoundSheet, [](char* record) { record[4 + 5] = 2; }),
         WorkbookError::NotAWorksheet, QStringLiteral("複合単価ｺｰﾄﾞTBL")},
        {"the first sheet a macro sheet",
         withChangedStream(richWorkbook,
                           [](QByteArray& stream, const QList<biff::Record>& records) {
                               // The first four data bytes of the first BOUNDSHEET give the stream
                               // offset of the first sheet's BOF record.
                               const quint32 sheet =
                                   biff::readU32(firstOfType(records, type::BoundSheet).data, 0);
                               // That BOF's 4-byte header and 2-byte version come first, so byte 6
                               // holds the substream type, here replaced by the macro sheet's.
                               qToLittleEndian(biff::bofMacroSheet, stream.data() + sheet + 6);
                           }),
         WorkbookError::NotAWorksheet, QStringLiteral("複合単価ｺｰﾄﾞTBL")},
    };
    for (const Case& c : cases) {
        const QString path = home.path() + QStringLiteral("/book.xls");
        test::writeFile(path, c.file);
        XlsReader reader;
        const WorkbookStatus status = reader.open(path);
        EXPECT_EQ(status.error, c.error) << c.name;
        // A null detail means the case leaves the detail unchecked.
        if (!c.detail.isNull()) {
            EXPECT_EQ(status.detail, c.detail) << c.name;
        }
        // After any refusal the reader holds no sheet names and no cells.
        EXPECT_EQ(reader.sheetNames(), QStringList()) << c.name;
        EXPECT_EQ(reader.cellText(0, 0), std::nullopt) << c.name;
    }

    XlsReader reader;
    const WorkbookStatus missing = reader.open(home.path() + QStringLiteral("/none.xls"));
    EXPECT_EQ(missing.error, WorkbookError::FileError);
    EXPECT_EQ(missing.fileError, FileError::NotFound);
    // Q: is a drive letter this home has not mapped, so the error concerns the device, not the
    // file.
    EXPECT_EQ(reader.open(QStringLiteral("Q:\\codes.xls")).fileError, FileError::DeviceUnavailable);

    QFile huge(home.path() + QStringLiteral("/huge.xls"));
    // resize makes a file of zeros one byte over maxWorkbookFileSize; it is refused for its size
    // alone.
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(maxWorkbookFileSize + 1));
    huge.close();
    EXPECT_EQ(reader.open(huge.fileName()).error, WorkbookError::TooLarge);
}

TEST(XlsxReader, TellsAnEncryptedPackage) {
    XlsxReader reader;
    // An encrypted package is a compound file holding EncryptionInfo and EncryptedPackage streams;
    // their contents here are arbitrary.
    const QByteArray encrypted = compoundFile({{QByteArrayLiteral("EncryptionInfo"), "info"},
                                               {QByteArrayLiteral("EncryptedPackage"), "data"}});
    EXPECT_EQ(reader.read(encrypted).error, WorkbookError::Encrypted);
}

// A damaged file is refused as no workbook (or, where the damage spares the cells, read), and
// reading it never runs past what it holds, however its sizes and chains are bent.
TEST(XlsReader, DamagedFilesAreRefusedNeverReadPast) {
    const QByteArray file = test::readFile(test::fixturePath(richWorkbook));
    XlsReader original;
    ASSERT_TRUE(original.read(file).ok());
    // These outcomes are the accepted ones for damaged input; FileError, TooLarge or any other
    // error fails the check.
    const auto refusedOrRead = [](const WorkbookStatus& status) {
        return status.ok() || status.error == WorkbookError::NotAWorkbook ||
               status.error == WorkbookError::NotAWorksheet ||
               status.error == WorkbookError::Encrypted || status.error == WorkbookError::OldFormat;
    };

    // The cuts are empty, shorter than the 8-byte signature, the header alone, one byte past it,
    // and through the sectors; each must be refused as no workbook.
    for (qsizetype length : {qsizetype(0), qsizetype(7), qsizetype(512), qsizetype(513),
                             qsizetype(4096), file.size() / 2, file.size() - 600}) {
        XlsReader reader;
        EXPECT_EQ(reader.read(file.first(length)).error, WorkbookError::NotAWorkbook) << length;
    }

    // The fixed seed gives the same 400 damaged copies on every run; copy i gets 1 + i mod 4
    // flipped bits, so one to four.
    QRandomGenerator random(19);
    for (int i = 0; i < 400; ++i) {
        QByteArray flipped = file;
        for (int bit = 0; bit < 1 + i % 4; ++bit) {
            const qsizetype at = random.bounded(qsizetype(flipped.size()));
            flipped[at] = char(flipped[at] ^ (1 << random.bounded(8)));
        }
        XlsReader reader;
        const WorkbookStatus status = reader.read(flipped);
        EXPECT_TRUE(refusedOrRead(status)) << i << ' ' << describe(status).toStdString();
        // A copy that still opens is read cell by cell, so damage that passes the open still goes
        // through cellText.
        if (status.ok())
            cellsOf(reader);
    }

    XlsReader reader;
    // A FAT chain that loops and a directory tree 50000 entries deep must both end in a refusal.
    EXPECT_EQ(reader.read(withLoopInWorkbookChain(file)).error, WorkbookError::NotAWorkbook);
    EXPECT_EQ(reader.read(deepDirectory(50000)).error, WorkbookError::NotAWorkbook);

    // A shared-string table that claims four billion strings keeps the ones it holds.
    const QByteArray manyStrings =
        withChangedStream(richWorkbook, [](QByteArray& stream, const QList<biff::Record>& records) {
            // Offset + 8 skips the 4-byte record header and the total count, so this overwrites
            // the SST's count of unique strings.
            qToLittleEndian<quint32>(0xFFFFFFFF,
                                     stream.data() + firstOfType(records, type::Sst).offset + 8);
        });
    ASSERT_TRUE(reader.read(manyStrings).ok());
    EXPECT_EQ(cellsOf(reader), cellsOf(original));
}

TEST(CellText, ShowsNumbersByTheShapeOfTheirFormat) {
    // Shapes come from the date and time letters outside quoted text and backslash escapes; mm
    // beside ss means minutes, and colour, locale and literal sections do not count.
    const std::pair<const char*, NumberShape> codes[] = {
        {"yyyy/mm/dd", NumberShape::Date},
        {"m/d/yy h:mm", NumberShape::DateTime},
        {"h:mm:ss", NumberShape::Time},
        {"[h]:mm", NumberShape::Time},
        {"mm:ss", NumberShape::Time},
        {"mmm", NumberShape::Date},
        {"yyyy/mm/dd;@", NumberShape::Date},
        {"[$-411]ggge\"年\"m\"月\"d\"日\"", NumberShape::Date},
        {"General", NumberShape::General},
        {"@", NumberShape::General},
        {"#,##0.00", NumberShape::General},
        {"0.00E+00", NumberShape::General},
        {"[Red]#,##0;[Blue]-#,##0", NumberShape::General},
        {"\"日付\"0", NumberShape::General},
        {"\\d0_m", NumberShape::General},
    };
    for (const auto& [code, shape] : codes)
        EXPECT_EQ(shapeOfFormatCode(QString::fromUtf8(code)), shape) << code;
    // Built-in format ids map to shapes without any format code.
    const std::pair<int, NumberShape> builtIns[] = {
        {0, NumberShape::General},   {14, NumberShape::Date}, {21, NumberShape::Time},
        {22, NumberShape::DateTime}, {31, NumberShape::Date}, {32, NumberShape::Time},
        {49, NumberShape::General},  {57, NumberShape::Date}};
    for (const auto& [id, shape] : builtIns)
        EXPECT_EQ(shapeOfBuiltInFormat(id), shape) << id;

    struct Case {
        double value;
        NumberShape shape;
        bool dates1904;
        const char* text;
    };
    // Serial days count from 1900 unless dates1904 is set: 45383 is 2024/04/01, which in the 1904
    // system is 1462 days less, 43921.
    const Case values[] = {
        {45383, NumberShape::Date, false, "2024/04/01"},
        {45383.3958333333, NumberShape::DateTime, false, "2024/04/01 09:30:00"},
        {45383.99999999, NumberShape::DateTime, false, "2024/04/02 00:00:00"},
        {0.5, NumberShape::Time, false, "12:00:00"},
        {1, NumberShape::Date, false, "1900/01/01"},
        {59, NumberShape::Date, false, "1900/02/28"},
        {60, NumberShape::Date, false, "1900/02/29"},
        {61, NumberShape::Date, false, "1900/03/01"},
        {0, NumberShape::Date, false, "1900/01/00"},
        {0, NumberShape::Date, true, "1904/01/01"},
        {43921, NumberShape::Date, true, "2024/04/01"},
        {-1, NumberShape::Date, false, "-1"},
        {3e7, NumberShape::Date, false, "30000000"},
        {45383, NumberShape::General, false, "45383"},
    };
    // The fraction is the time of day: 0.3958333333 × 86400 is 34200 seconds, 09:30:00, and
    // 45383.99999999 rounds up to the next midnight. Serial 60 is the 1900/02/29 that the 1900
    // system counts, 0 shows as 1900/01/00, and −1 and 3e7 fall back to the plain number.
    for (const Case& c : values)
        EXPECT_EQ(numberText(c.value, c.shape, c.dates1904), QLatin1String(c.text)) << c.value;
}

TEST(CellText, FormatsNumbersLikeTheGeneralFormat) {
    // 0.1 + 0.2 shows as 0.3, so fewer digits than a double carries are shown, yet all 15 digits
    // of 123456789012345 are kept; very large and small values take exponent form with a two-digit
    // exponent, −0 shows as 0 and NaN as #NUM!.
    const std::pair<double, const char*> cases[] = {
        {100, "100"},
        {1.5, "1.5"},
        {-2.25, "-2.25"},
        {0.1 + 0.2, "0.3"},
        {1234567.5, "1234567.5"},
        {1.2345678, "1.2345678"},
        {-0.0, "0"},
        {1e20, "1E+20"},
        {123456789012345.0, "123456789012345"},
        {0.000012, "1.2E-05"},
        {std::nan(""), "#NUM!"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(generalNumberText(value), QLatin1String(text)) << value;
}
