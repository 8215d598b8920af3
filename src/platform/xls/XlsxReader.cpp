/*
 * Reads an Office Open XML spreadsheet package held in memory. read() first turns away compound
 * files, reporting those with an encrypted-package stream as Encrypted. It then opens the bytes as
 * a zip archive and follows the package relationships to the workbook part, and the workbook's
 * relationships to the shared strings, styles and worksheet parts. Every part is read through
 * readPart and parsed with PartReader, which stops at any document type declaration. selectSheet
 * then streams one worksheet's rows, cells and merges into cells_. Any failure inside read()
 * closes the reader again, so no half-read workbook remains.
 */
#include "platform/xls/XlsxReader.h"

#include "platform/xls/CompoundFileReader.h"

#include <QDateTime>
#include <QXmlStreamReader>
#include <zip.h>

namespace zelbor::platform::xls {
namespace {

// Zero-based rows and columns are kept below these counts, so the largest column index, 16383,
// fits the quint16 that cells take.
constexpr quint32 sheetRows = 1048576;
constexpr quint32 sheetColumns = 16384;

WorkbookStatus notAWorkbook(const QString& why) {
    return WorkbookStatus::failure(WorkbookError::NotAWorkbook, why);
}

// A relationship's type ends with the kind of part it points at.
bool isOfType(const QString& relationshipType, QStringView kind) {
    return relationshipType.endsWith(u'/' + kind.toString(), Qt::CaseInsensitive);
}

// One <Relationship> element; a sheet element in the workbook names its part by this id.
struct Relationship {
    QString id;
    QString type;
    QString target; // the part's name in the package; empty when it points outside
};

// The part a relationship's target names, relative to the folder of the part that holds the
// relationship; nullopt when it leaves the package or is no part name at all.
std::optional<QString> partName(const QString& sourcePart, const QString& target) {
    // A backslash or a colon, as in a drive or scheme prefix, makes the target no part name.
    if (target.isEmpty() || target.contains(u'\\') || target.contains(u':'))
        return std::nullopt;
    QStringList components;
    // A relative target starts from the source part's folder: source "xl/workbook.xml" gives
    // ["xl"], and target "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml". A target
    // starting with "/", or any target of the package relationships (empty source), starts at the
    // root.
    if (!target.startsWith(u'/'))
        components = sourcePart.section(u'/', 0, -2, QString::SectionSkipEmpty)
                         .split(u'/', Qt::SkipEmptyParts);
    for (const QString& component : target.split(u'/', Qt::SkipEmptyParts)) {
        // ".." drops one folder, and dropping past the root refuses the name: from
        // "xl/workbook.xml", "../../a" pops "xl" and then finds nothing left.
        if (component == u"..") {
            if (components.isEmpty())
                return std::nullopt;
            components.removeLast();
        } else if (component != u".") {
            components.append(component);
        }
    }
    // A target such as "/" or "." at the root names no part.
    if (components.isEmpty())
        return std::nullopt;
    return components.join(u'/');
}

// The folder of a relationships part's source: "xl/_rels/workbook.xml.rels" → "xl/workbook.xml".
QString relationshipsPartOf(const QString& part) {
    // Trace: "xl/workbook.xml" has its last slash at 2, giving "xl/" + "_rels/" + "workbook.xml" +
    // ".rels". A name without a slash gives -1 and so "_rels/name.rels".
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) +
           QStringLiteral(".rels");
}

// A stream reader that refuses document type declarations: package parts never have them, and
// without them no entity can be declared.
class PartReader : public QXmlStreamReader {
public:
    explicit PartReader(const QByteArray& contents) : QXmlStreamReader(contents) {}

    // Advances to the next start element at any depth. It returns false at the end or on an error;
    // a DTD token raises an error, so failed() reports it and every caller treats the part as
    // damaged.
    bool nextStart() {
        while (!atEnd()) {
            const TokenType token = readNext();
            if (token == DTD) {
                raiseError(QStringLiteral("document type declaration"));
                return false;
            }
            if (token == StartElement)
                return true;
        }
        return false;
    }
    bool failed() const { return hasError(); }
    // Only the local name is compared, so namespace prefixes do not matter.
    bool is(QStringView localName) const { return name() == localName; }
    // A lookup by one name matches the attribute's qualified name, so a prefixed attribute such as
    // a namespaced id is not found this way; readWorkbook scans the attributes itself for that.
    QString attribute(const char* localName) const {
        return attributes().value(QLatin1String(localName)).toString();
    }
};

// Every Relationship element is kept, even one whose target is external or refused; its target is
// then empty so callers can still see its type. nullopt only when the XML itself fails.
std::optional<QList<Relationship>> readRelationships(const QByteArray& contents,
                                                     const QString& sourcePart) {
    QList<Relationship> relationships;
    PartReader xml(contents);
    while (xml.nextStart()) {
        if (!xml.is(u"Relationship"))
            continue;
        Relationship relationship{xml.attribute("Id"), xml.attribute("Type"), QString()};
        // Any TargetMode but "External", including none, is resolved as a part inside the package.
        if (xml.attribute("TargetMode").compare(u"External", Qt::CaseInsensitive) != 0)
            relationship.target = partName(sourcePart, xml.attribute("Target")).value_or(QString());
        relationships.append(relationship);
    }
    if (xml.failed())
        return std::nullopt;
    return relationships;
}

// Characters a text cannot hold in XML are written "_xHHHH_" ("_x005F_" for an underscore).
QString unescaped(const QString& text) {
    if (!text.contains(u"_x"))
        return text;
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        bool ok = false;
        // The seven-character form needs i + 6 inside the text. "_x005F_" gives hex "005F", an
        // underscore, and i moves past the whole form; when the four characters are not hex, the
        // underscore is copied as it stands.
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            const ushort code = text.sliced(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                result += QChar(code);
                i += 6;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

// The text of a string item (<si>, <is>): its <t>, or the <t> of its runs; phonetic runs are
// not shown.
QString readStringItem(QXmlStreamReader& xml) {
    // The reader must be on the item's start element. readNextStartElement consumes its children
    // through its end element, so the caller's reader goes on after the item. Run properties and
    // phonetic elements are skipped, and unescaping is done once, on the joined text.
    QString text;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"t") {
            text += xml.readElementText();
        } else if (xml.name() == u"r") {
            while (xml.readNextStartElement()) {
                if (xml.name() == u"t")
                    text += xml.readElementText();
                else
                    xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    return unescaped(text);
}

// "B2" → row 1, column 1.
std::optional<std::pair<quint32, quint32>> cellPosition(QStringView reference) {
    // Letters count in base 26 from 1: "AB" gives 1*26 + 2 = 28, so column 27. At most three
    // letters are taken, and "XFD" = (24*26 + 6)*26 + 4 = 16384 is the last one allowed.
    quint32 column = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference[i].isLetter() && i < 3; ++i) {
        // A letter outside A to Z, an accented one for example, refuses the reference.
        const char16_t letter = reference[i].toUpper().unicode();
        if (letter < u'A' || letter > u'Z')
            return std::nullopt;
        column = column * 26 + (letter - u'A' + 1);
    }
    bool ok = false;
    // A fourth letter stays in the remainder and makes toUInt fail, as does any other character
    // after the digits.
    const quint32 row = reference.sliced(i).toUInt(&ok);
    // i == 0 means the reference has no column letters.
    if (i == 0 || !ok || row == 0 || row > sheetRows || column > sheetColumns)
        return std::nullopt;
    return std::pair{row - 1, column - 1};
}

// "A1:C3" gives rows 0 to 2 and columns 0 to 2; a reference without a colon is a one-cell range.
// The two ends are passed on in their written order.
std::optional<CellRange> rangeOf(QStringView reference) {
    const qsizetype colon = reference.indexOf(u':');
    const auto first = cellPosition(colon < 0 ? reference : reference.first(colon));
    const auto last = colon < 0 ? first : cellPosition(reference.sliced(colon + 1));
    if (!first || !last)
        return std::nullopt;
    return CellRange{first->first, last->first, quint16(first->second), quint16(last->second)};
}

// Cells of type "d" hold ISO date text. It is shown as year/month/day, with the time added only
// when it is not midnight; text that does not parse is shown unchanged.
QString isoDateText(const QString& value) {
    const QDateTime moment = QDateTime::fromString(value, Qt::ISODate);
    if (!moment.isValid())
        return value;
    const QString day = moment.date().toString(QStringLiteral("yyyy/MM/dd"));
    return moment.time() == QTime(0, 0) ? day : day + u' ' + moment.time().toString(u"hh:mm:ss");
}

} // namespace

void XlsxReader::CloseArchive::operator()(zip* archive) const {
    // zip_discard closes the archive without writing anything back to the package.
    zip_discard(archive);
}

void XlsxReader::close() {
    // The archive reads file_'s bytes in place, so it is released before those bytes are.
    archive_.reset();
    file_.clear();
    sheets_.clear();
    forgetWorkbook();
}

// The steps run in order, each only if the one before succeeded. A successful read leaves sheet 0
// loaded, and a failure anywhere closes the reader.
WorkbookStatus XlsxReader::read(const QByteArray& file) {
    close();
    QString workbookPart;
    WorkbookStatus status = openPackage(file, workbookPart);
    if (status.ok())
        status = readWorkbook(workbookPart);
    if (status.ok())
        status = selectSheet(0);
    if (!status.ok())
        close();
    return status;
}

// Opens the zip package and finds its workbook part through the package's relationships.
WorkbookStatus XlsxReader::openPackage(const QByteArray& file, QString& workbookPart) {
    // The file opening as a compound file means it is no zip package. An EncryptedPackage root
    // stream that is present or unreadable, that is anything but Missing, reports Encrypted.
    if (const auto compound = CompoundFileReader::open(file)) {
        QByteArray package;
        if (compound->readRootStream(u"EncryptedPackage", package) !=
            CompoundFileReader::Result::Missing)
            return WorkbookStatus::failure(WorkbookError::Encrypted, QString());
        return notAWorkbook(QStringLiteral("a compound file, no package"));
    }
    // The buffer source is created with freep 0 and reads file_ without copying it, so file_ must
    // stay alive as long as archive_.
    file_ = file;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(file_.constData(), file_.size(), 0, &error);
    if (source) {
        archive_.reset(zip_open_from_source(source, ZIP_RDONLY, &error));
        // The archive takes over the source only when it opens; otherwise the source is freed
        // here.
        if (!archive_)
            zip_source_free(source);
    }
    zip_error_fini(&error);
    if (!archive_)
        return notAWorkbook(QStringLiteral("no zip package"));
    QByteArray contents;
    // The package relationships part resolves targets from the root, so an empty source part is
    // passed.
    if (WorkbookStatus status = readPart(QStringLiteral("_rels/.rels"), contents); !status.ok())
        return status;
    const std::optional<QList<Relationship>> relationships = readRelationships(contents, QString());
    if (!relationships)
        return notAWorkbook(QStringLiteral("damaged package relationships"));
    for (const Relationship& relationship : *relationships) {
        // The first officeDocument relationship with a target inside the package gives the
        // workbook.
        if (isOfType(relationship.type, u"officeDocument") && !relationship.target.isEmpty()) {
            workbookPart = relationship.target;
            return WorkbookStatus::success();
        }
    }
    return notAWorkbook(QStringLiteral("no workbook part"));
}

WorkbookStatus XlsxReader::readPart(const QString& name, QByteArray& contents) const {
    const zip_int64_t index =
        zip_name_locate(archive_.get(), name.toUtf8().constData(), ZIP_FL_NOCASE);
    if (index < 0)
        return notAWorkbook(QStringLiteral("no part ") + name);
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The declared size is needed both to size the buffer and to check it against maxPartSize.
    if (zip_stat_index(archive_.get(), zip_uint64_t(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE))
        return notAWorkbook(QStringLiteral("damaged part ") + name);
    // Encrypted entries are refused before they are opened.
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        return WorkbookStatus::failure(WorkbookError::Encrypted, name);
    // maxPartSize is 256 MiB; a larger declared size is refused before any inflating.
    if (stat.size > zip_uint64_t(maxPartSize))
        return WorkbookStatus::failure(WorkbookError::TooLarge, name);
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> part(
        zip_fopen_index(archive_.get(), zip_uint64_t(index), 0), zip_fclose);
    if (!part)
        return notAWorkbook(QStringLiteral("unreadable part ") + name);
    // The loop fills exactly the declared size; a read of 0 or an error before the buffer is full
    // means the stream is shorter than declared.
    contents.resize(qsizetype(stat.size));
    qsizetype done = 0;
    while (done < contents.size()) {
        const zip_int64_t read =
            zip_fread(part.get(), contents.data() + done, zip_uint64_t(contents.size() - done));
        if (read <= 0)
            return notAWorkbook(QStringLiteral("damaged part ") + name);
        done += qsizetype(read);
    }
    // Reading on to the end checks the CRC, and that the part is no longer than it says.
    char beyond = 0;
    if (zip_fread(part.get(), &beyond, 1) != 0)
        return notAWorkbook(QStringLiteral("damaged part ") + name);
    return WorkbookStatus::success();
}

WorkbookStatus XlsxReader::readWorkbook(const QString& workbookPart) {
    QByteArray contents;
    if (WorkbookStatus status = readPart(workbookPart, contents); !status.ok())
        return status;
    struct Entry {
        QString name;
        QString relationship;
    };
    QList<Entry> entries;
    PartReader xml(contents);
    while (xml.nextStart()) {
        // date1904 is on only for "1" or "true"; anything else, or no attribute, leaves it off.
        if (xml.is(u"workbookPr")) {
            const QString dates1904 = xml.attribute("date1904");
            dates1904_ = dates1904 == u"1" || dates1904 == u"true";
        } else if (xml.is(u"sheet")) {
            QString relationship;
            // The sheet's relationship id is a namespaced attribute, so any "id" that has a
            // namespace is taken, the last one when there are several.
            for (const QXmlStreamAttribute& attribute : xml.attributes()) {
                if (attribute.name() == u"id" && !attribute.namespaceUri().isEmpty())
                    relationship = attribute.value().toString();
            }
            // Entries keep workbook order, and that order gives the sheet indexes selectSheet
            // takes.
            entries.append({xml.attribute("name"), relationship});
        }
    }
    if (xml.failed())
        return notAWorkbook(QStringLiteral("damaged workbook part"));
    if (entries.isEmpty())
        return notAWorkbook(QStringLiteral("no sheet"));

    // For the workbook part "xl/workbook.xml" this is "xl/_rels/workbook.xml.rels".
    const QString relationshipsPart = relationshipsPartOf(workbookPart);
    if (WorkbookStatus status = readPart(relationshipsPart, contents); !status.ok())
        return status;
    const std::optional<QList<Relationship>> relationships =
        readRelationships(contents, workbookPart);
    if (!relationships)
        return notAWorkbook(QStringLiteral("damaged workbook relationships"));
    QString sharedStringsPart;
    QString stylesPart;
    for (const Relationship& relationship : *relationships) {
        const bool needed = isOfType(relationship.type, u"sharedStrings") ||
                            isOfType(relationship.type, u"styles") ||
                            isOfType(relationship.type, u"worksheet");
        // A needed part outside the package refuses the workbook; other relationship types with an
        // empty target are ignored.
        if (needed && relationship.target.isEmpty())
            return notAWorkbook(QStringLiteral("a part outside the package"));
        if (isOfType(relationship.type, u"sharedStrings"))
            sharedStringsPart = relationship.target;
        else if (isOfType(relationship.type, u"styles"))
            stylesPart = relationship.target;
    }
    // A sheet whose id matches no worksheet relationship, such as a chart sheet, keeps an empty
    // part, and selectSheet reports it as NotAWorksheet. If several match, the last one wins.
    for (const Entry& entry : entries) {
        Sheet sheet;
        for (const Relationship& relationship : *relationships) {
            if (relationship.id == entry.relationship && isOfType(relationship.type, u"worksheet"))
                sheet.part = relationship.target;
        }
        sheets_.append(sheet);
        sheetNames_.append(entry.name);
    }
    // Both the shared strings and the styles are optional; when there are styles, their status
    // becomes the workbook's.
    if (!sharedStringsPart.isEmpty()) {
        if (WorkbookStatus status = readSharedStrings(sharedStringsPart); !status.ok())
            return status;
    }
    if (!stylesPart.isEmpty())
        return readStyles(stylesPart);
    return WorkbookStatus::success();
}

WorkbookStatus XlsxReader::readSharedStrings(const QString& part) {
    QByteArray contents;
    if (WorkbookStatus status = readPart(part, contents); !status.ok())
        return status;
    PartReader xml(contents);
    // Strings are appended in order, so an item's position is the index that cells of type "s"
    // refer to.
    while (xml.nextStart()) {
        if (xml.is(u"si"))
            sharedStrings_.append(readStringItem(xml));
    }
    if (xml.failed())
        return notAWorkbook(QStringLiteral("damaged shared strings"));
    return WorkbookStatus::success();
}

WorkbookStatus XlsxReader::readStyles(const QString& part) {
    QByteArray contents;
    if (WorkbookStatus status = readPart(part, contents); !status.ok())
        return status;
    // Custom formats map their id to a shape, and the cellXfs entries give, by their position,
    // each style's format id; a cell's "s" attribute indexes that list. A missing numFmtId reads
    // as 0.
    QHash<int, NumberShape> formatShapes;
    QList<int> xfFormats;
    PartReader xml(contents);
    while (xml.nextStart()) {
        if (xml.is(u"numFmt")) {
            formatShapes.insert(xml.attribute("numFmtId").toInt(),
                                shapeOfFormatCode(xml.attribute("formatCode")));
        } else if (xml.is(u"cellXfs")) {
            // Only children of cellXfs are taken, so xf entries under other parents are not
            // collected.
            while (xml.readNextStartElement()) {
                if (xml.is(u"xf"))
                    xfFormats.append(xml.attribute("numFmtId").toInt());
                // Every child, xf or not, is consumed here, so the loop stays among cellXfs's
                // children and ends at its end element.
                xml.skipCurrentElement();
            }
        }
    }
    if (xml.failed())
        return notAWorkbook(QStringLiteral("damaged styles"));
    setNumberFormats(formatShapes, xfFormats);
    return WorkbookStatus::success();
}

bool XlsxReader::readCell(QXmlStreamReader& xml, quint32 row, quint16 column) {
    // The attributes are read first because reading the children moves the reader off <c>. No "t"
    // means a number, and no "s" reads as style 0.
    const QString type = xml.attributes().value(QLatin1String("t")).toString();
    const int style = xml.attributes().value(QLatin1String("s")).toInt();
    std::optional<QString> value;
    std::optional<QString> inlineText;
    // Of several <v> or <is> children, the last one is kept.
    while (xml.readNextStartElement()) {
        if (xml.name() == u"v")
            value = xml.readElementText();
        else if (xml.name() == u"is")
            inlineText = readStringItem(xml);
        else
            xml.skipCurrentElement();
    }
    // An inline string without <is> is a blank cell.
    if (type == u"inlineStr") {
        if (inlineText)
            cells_.addText(row, column, *inlineText);
        else
            cells_.addBlank(row, column);
        return true;
    }
    // A cell without a value, one that holds only a style, is a blank.
    if (!value) {
        cells_.addBlank(row, column);
        return true;
    }
    if (type == u"s") {
        bool ok = false;
        const quint32 index = value->toUInt(&ok);
        // The index must name an existing shared string: with 3 strings, "3" fails and the sheet
        // counts as damaged.
        if (!ok || index >= quint32(sharedStrings_.size()))
            return false;
        cells_.addSharedText(row, column, index);
    } else if (type == u"str") {
        cells_.addText(row, column, unescaped(*value));
    } else if (type == u"b") {
        // Only "1" or "true" reads as true; any other value is false.
        cells_.addText(row, column, booleanText(*value == u"1" || *value == u"true"));
    } else if (type == u"e") {
        cells_.addText(row, column, *value);
    } else if (type == u"d") {
        cells_.addText(row, column, isoDateText(*value));
    } else if (value->trimmed().isEmpty()) {
        cells_.addBlank(row, column);
    } else {
        bool ok = false;
        const double number = value->toDouble(&ok);
        // A number that does not parse marks the sheet damaged; shapeOfStyle picks how a parsed
        // number is shown.
        if (!ok)
            return false;
        cells_.addNumber(row, column, number, shapeOfStyle(style));
    }
    return true;
}

WorkbookStatus XlsxReader::selectSheet(int index) {
    startSheet();
    // Indexes follow the workbook's sheet order from 0; the message counts from 1.
    if (index < 0 || index >= sheets_.size())
        return WorkbookStatus::failure(WorkbookError::NoSuchSheet,
                                       QStringLiteral("sheet %1").arg(index + 1));
    if (sheets_[index].part.isEmpty())
        return WorkbookStatus::failure(WorkbookError::NotAWorksheet, sheetNames_[index]);
    QByteArray contents;
    if (WorkbookStatus status = readPart(sheets_[index].part, contents); !status.ok())
        return status;
    PartReader xml(contents);
    quint32 row = 0;
    quint32 nextRow = 0; // rows and cells without a reference follow the one before
    quint32 column = 0;
    bool damaged = false;
    while (!damaged && xml.nextStart()) {
        if (xml.is(u"row")) {
            const QString number = xml.attribute("r");
            // An explicit row number counts from 1, so "5" gives row 4. "0" or a non-number reads
            // as 0, wraps to 4294967295 and is caught as damaged just below.
            row = number.isEmpty() ? nextRow : number.toUInt() - 1;
            nextRow = row + 1;
            column = 0;
            damaged = row >= sheetRows;
        } else if (xml.is(u"c")) {
            const QString reference = xml.attribute("r");
            // A reference sets both row and column; without one the cell takes the current row and
            // the column after the last cell.
            if (!reference.isEmpty()) {
                const auto position = cellPosition(reference);
                damaged = !position;
                if (position)
                    std::tie(row, column) = *position;
            }
            // Unreferenced cells that run past column 16383 mark the sheet damaged.
            damaged = damaged || column >= sheetColumns;
            if (!damaged)
                damaged = !readCell(xml, row, quint16(column));
            ++column;
        } else if (xml.is(u"mergeCell")) {
            // A merge whose reference does not parse is skipped and does not damage the sheet.
            const std::optional<CellRange> range = rangeOf(xml.attribute("ref"));
            if (range)
                cells_.addMerge(*range);
        }
    }
    // cells_.finish() can refuse the sheet as well; on any failure the cells are cleared so no
    // part of the sheet stays.
    if (damaged || xml.failed() || !cells_.finish()) {
        cells_.clear();
        return notAWorkbook(QStringLiteral("damaged sheet ") + sheetNames_[index]);
    }
    return WorkbookStatus::success();
}

} // namespace zelbor::platform::xls
