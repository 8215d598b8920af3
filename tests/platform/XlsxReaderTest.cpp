/*
 * Tests XlsxReader against two kinds of input: the rich fixture workbook, unpacked into named
 * parts, edited and repacked, and a small package built by hand in the shape a streaming writer
 * emits. partsOf and packageOf convert between ZIP bytes and an ordered list of (name, contents)
 * pairs using libzip. withPart and withDeclaredSize derive damaged variants of the fixture, and
 * each test feeds the result to a fresh reader. The first test checks cell text, sheet names and
 * dimensions; the second checks that each refused package gives the expected WorkbookError and
 * leaves no cell readable.
 */
#include "platform/xls/XlsxReader.h"

#include "TempHome.h"
#include "platform/xls/XlsReader.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <zip.h>

using namespace zelbor;
using namespace zelbor::platform::xls;

namespace {

using Parts = QList<std::pair<QString, QByteArray>>;

const QString richWorkbook = QStringLiteral("xls/codes-rich-libreoffice.xlsx");
const QString sheetPart = QStringLiteral("xl/worksheets/sheet1.xml");

// Reads every entry, in index order, into memory, so the list keeps the package's order and
// repacking keeps the same part names. The buffer source is created with freep 0, so libzip does
// not free the bytes and package must outlive the archive.
Parts partsOf(const QByteArray& package) {
    Parts parts;
    zip_source_t* source =
        zip_source_buffer_create(package.constData(), package.size(), 0, nullptr);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, nullptr);
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        // The buffer is sized from the entry's uncompressed size, so one zip_fread fills the whole
        // part.
        QByteArray contents(qsizetype(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        zip_fread(file, contents.data(), stat.size);
        zip_fclose(file);
        parts.append({QString::fromUtf8(stat.name), contents});
    }
    zip_discard(archive);
    return parts;
}

// zip_source_keep adds a reference so the buffer source outlives zip_close, which releases the
// archive's own reference. The finished package is then read back out of that source into a byte
// array.
QByteArray packageOf(const Parts& parts) {
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, nullptr);
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, nullptr);
    // ZIP_FL_OVERWRITE makes a later part with an already used name replace the earlier one,
    // rather than failing the add.
    for (const auto& [name, contents] : parts)
        zip_file_add(archive, name.toUtf8().constData(),
                     zip_source_buffer(archive, contents.constData(), contents.size(), 0),
                     ZIP_FL_OVERWRITE);
    // zip_close writes the entries and the central directory into the buffer; only after it do
    // stat and read see the whole package.
    zip_close(archive);
    zip_stat_t stat;
    zip_source_stat(buffer, &stat);
    QByteArray bytes(qsizetype(stat.size), '\0');
    zip_source_open(buffer);
    zip_source_read(buffer, bytes.data(), stat.size);
    zip_source_close(buffer);
    zip_source_free(buffer);
    return bytes;
}

// The fixture with one part's contents changed.
QByteArray withPart(const QString& name, const std::function<void(QByteArray&)>& change) {
    // Every call starts from a fresh read of the fixture, so cases built from it do not affect one
    // another. If no part is called name, the package is simply repacked.
    Parts parts = partsOf(test::readFile(test::fixturePath(richWorkbook)));
    for (auto& [partName, contents] : parts) {
        if (partName == name)
            change(contents);
    }
    return packageOf(parts);
}

// The package with the uncompressed size of a part changed in its headers, nothing else.
QByteArray withDeclaredSize(QByteArray package, const QString& name, quint32 size) {
    const QByteArray encoded = name.toUtf8();
    // Each "PK" found counts as a header only when the full four-byte signature and the part name
    // also match at the fixed offsets. A stray "PK" inside compressed data is passed over unless
    // both follow it.
    for (qsizetype at = 0; (at = package.indexOf("PK", at)) >= 0; at += 2) {
        const QByteArray signature = package.mid(at, 4);
        // In a local file header the name starts at byte 30 and the uncompressed size at byte 22;
        // in a central directory entry they are at 46 and 24. Both copies are patched,
        // little-endian as ZIP stores them, while the compressed data and CRC stay as they were.
        if (signature == QByteArray("PK\x03\x04", 4) &&
            package.mid(at + 30, encoded.size()) == encoded)
            qToLittleEndian(size, package.data() + at + 22);
        if (signature == QByteArray("PK\x01\x02", 4) &&
            package.mid(at + 46, encoded.size()) == encoded)
            qToLittleEndian(size, package.data() + at + 24);
    }
    return package;
}

const QByteArray contentTypes =
    R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";
const QByteArray packageRelationships =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="/xl/workbook.xml"/></Relationships>)";

// A package as a streaming writer makes it: inline strings, no shared strings, cells without
// references, the 1904 date system.
QByteArray streamedPackage() {
    // date1904 makes serial day numbers count from 1904. The only sheet has a non-ASCII name,
    // which sheetNames must return intact.
    const QByteArray workbook =
        R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><workbookPr date1904="1"/><sheets><sheet name="表" sheetId="1" r:id="rId1"/></sheets></workbook>)";
    const QByteArray relationships =
        R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="sheets/one.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)";
    // A cell's s attribute indexes cellXfs: style 1 is a custom date format, style 2 is built-in
    // format 20 (a time), and style 0 is general.
    const QByteArray styles =
        R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="1"><numFmt numFmtId="170" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/></numFmts><cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs><cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="170"/><xf numFmtId="20"/></cellXfs></styleSheet>)";
    // Row 2 mixes rich runs with a phonetic run, _xHHHH_ escapes, styled numbers, an error, a
    // boolean, an ISO date and an empty cell. It ends with one cell whose explicit reference skips
    // to column J.
    const QByteArray sheet =
        R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
        R"(<row><c t="inlineStr"><is><t>見出し</t></is></c></row>)"
        R"(<row><c t="inlineStr"><is><r><t>異形</t></r><r><rPr><b/></rPr><t xml:space="preserve"> 鉄筋</t></r><rPh sb="0" eb="2"><t>イケイ</t></rPh></is></c>)"
        R"(<c t="inlineStr"><is><t>改行_x000D__x000A_と_x005F_x0041_</t></is></c><c s="1"><v>43921</v></c><c s="2"><v>0.75</v></c>)"
        R"(<c t="e"><v>#REF!</v></c><c t="b"><v>0</v></c><c t="d"><v>2024-04-01T09:30:00</v></c><c/><c r="J2"><v>7</v></c></row>)"
        R"(</sheetData></worksheet>)";
    return packageOf({{QStringLiteral("[Content_Types].xml"), contentTypes},
                      {QStringLiteral("_rels/.rels"), packageRelationships},
                      {QStringLiteral("xl/workbook.xml"), workbook},
                      {QStringLiteral("xl/_rels/workbook.xml.rels"), relationships},
                      {QStringLiteral("xl/styles.xml"), styles},
                      {QStringLiteral("xl/sheets/one.xml"), sheet}});
}

} // namespace

TEST(XlsxReader, ReadsInlineStringsEscapesAndTheDatesOfOtherWriters) {
    XlsxReader reader;
    const WorkbookStatus status = reader.read(streamedPackage());
    ASSERT_TRUE(status.ok()) << describe(status).toStdString();
    EXPECT_EQ(reader.sheetNames(), QStringList{QStringLiteral("表")});
    // Worked through: the runs join to "異形 鉄筋" and the phonetic text is dropped. _x000D__x000A_
    // decode to CR LF, while _x005F_ decodes to an underscore, leaving "_x0041_" literal. 43921 in
    // the 1904 system is 2024-04-01, shown as yyyy/MM/dd despite the custom format. 0.75 of a day
    // is 18:00:00, and boolean 0 reads FALSE.
    const QStringList expected = {QStringLiteral("異形 鉄筋"),
                                  QStringLiteral("改行\r\nと_x0041_"),
                                  QStringLiteral("2024/04/01"),
                                  QStringLiteral("18:00:00"),
                                  QStringLiteral("#REF!"),
                                  QStringLiteral("FALSE"),
                                  QStringLiteral("2024/04/01 09:30:00")};
    EXPECT_EQ(reader.cellText(0, 0), QStringLiteral("見出し"));
    for (int column = 0; column < expected.size(); ++column)
        EXPECT_EQ(reader.cellText(1, column), expected[column]) << column;
    // The empty <c/> takes column 7 but has no text. The reference J2 puts 7 at column 9, J being
    // the tenth letter, which makes the sheet ten columns wide.
    EXPECT_EQ(reader.cellText(1, 7), std::nullopt);
    EXPECT_EQ(reader.cellText(1, 9), QStringLiteral("7"));
    EXPECT_EQ(reader.rowCount(), 2);
    EXPECT_EQ(reader.columnCount(), 10);
}

TEST(XlsxReader, RefusesPackagesItMustNotReadOrInflate) {
    const QByteArray fixture = test::readFile(test::fixturePath(richWorkbook));
    const auto replace = [](const char* from, const char* to) {
        return [=](QByteArray& contents) { contents.replace(from, to); };
    };
    // Nested entity declarations that multiply when expanded; the reader must refuse the document
    // type rather than expand it.
    const QByteArray bomb =
        R"(<!DOCTYPE sst [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;">]>)";
    struct Case {
        const char* name;
        QByteArray file;
        WorkbookError error;
    };
    // A declared size over maxPartSize gives TooLarge from the headers alone, before inflating. A
    // part declaring 1000 bytes but holding more must fail instead of being inflated past that. A
    // target climbing out with ../ and a shared-string index past the table's end are refused. A
    // chart sheet first gives NotAWorksheet rather than NotAWorkbook.
    const Case cases[] = {
        {"a sheet that declares more than the reader inflates",
         withDeclaredSize(fixture, sheetPart, quint32(XlsxReader::maxPartSize + 1)),
         WorkbookError::TooLarge},
        {"a sheet that holds more than it declares", withDeclaredSize(fixture, sheetPart, 1000),
         WorkbookError::NotAWorkbook},
        {"a sheet outside the package",
         withPart(QStringLiteral("xl/_rels/workbook.xml.rels"),
                  replace("worksheets/sheet1.xml", "../../../outside.xml")),
         WorkbookError::NotAWorkbook},
        {"a document type with entities",
         withPart(QStringLiteral("xl/sharedStrings.xml"),
                  [&](QByteArray& contents) { contents.insert(contents.indexOf("<sst"), bomb); }),
         WorkbookError::NotAWorkbook},
        {"a shared string that is not there",
         withPart(sheetPart, replace("<v>9</v>", "<v>9999</v>")), WorkbookError::NotAWorkbook},
        {"the first sheet a chart sheet",
         withPart(QStringLiteral("xl/_rels/workbook.xml.rels"),
                  replace("relationships/worksheet\" Target=\"worksheets/sheet1.xml",
                          "relationships/chartsheet\" Target=\"chartsheets/sheet1.xml")),
         WorkbookError::NotAWorksheet},
        {"an .xls named .xlsx",
         test::readFile(test::fixturePath(QStringLiteral("xls/codes-rich-libreoffice.xls"))),
         WorkbookError::NotAWorkbook},
        {"a text", "No,Code\r\n", WorkbookError::NotAWorkbook},
        {"a package cut short", fixture.first(fixture.size() / 2), WorkbookError::NotAWorkbook},
    };
    for (const Case& c : cases) {
        XlsxReader reader;
        // A failed read must leave the reader empty, so even the first cell has no text.
        EXPECT_EQ(reader.read(c.file).error, c.error) << c.name;
        EXPECT_EQ(reader.cellText(0, 0), std::nullopt) << c.name;
    }
}
