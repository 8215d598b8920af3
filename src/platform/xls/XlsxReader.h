#pragma once

#include "platform/xls/WorkbookReader.h"

#include <QXmlStreamReader>
#include <memory>

struct zip; // libzip's archive

namespace zelbor::platform::xls {

// Reads .xlsx workbooks (Office Open XML packages) with the rules of the .xls reader: shared and
// inline strings with rich text, numbers, booleans, errors, the cached results of formulas,
// dates by the number formats, merged areas. Only the parts that lead to the cells are read (the
// package's and the workbook's relationships, the workbook, the shared strings, the styles, the
// sheet); each is refused before inflating when its declared size exceeds `maxPartSize`, and
// relationships that point outside the package are refused.
class XlsxReader : public WorkbookReader {
public:
    static constexpr qint64 maxPartSize = qint64(256) << 20;

    ~XlsxReader() override = default;

    using WorkbookReader::open;
    WorkbookStatus read(const QByteArray& file) override;
    void close() override;
    WorkbookStatus selectSheet(int index) override;

private:
    struct Sheet {
        QString part; // its name in the package; empty for a chart, macro or dialog sheet
    };

    WorkbookStatus openPackage(const QByteArray& file, QString& workbookPart);
    WorkbookStatus readWorkbook(const QString& workbookPart);
    WorkbookStatus readSharedStrings(const QString& part);
    WorkbookStatus readStyles(const QString& part);
    WorkbookStatus readPart(const QString& name, QByteArray& contents) const;
    bool readCell(QXmlStreamReader& xml, quint32 row, quint16 column);

    struct CloseArchive {
        void operator()(zip* archive) const;
    };

    QByteArray file_; // the package's bytes, which the archive reads
    std::unique_ptr<zip, CloseArchive> archive_;
    QList<Sheet> sheets_;
};

} // namespace zelbor::platform::xls
