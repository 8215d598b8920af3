#include "masters/RibcRecords.h"

#include "platform/Cp932.h"
#include "platform/FileServices.h"

namespace zelbor::masters {
namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

bool isLineEnd(QChar c) {
    return c == u'\r' || c == u'\n';
}

int countLines(const QString& text) {
    int lines = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' ||
            (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')))
            ++lines;
    }
    if (!text.isEmpty() && !isLineEnd(text.back()))
        ++lines;
    return lines;
}

} // namespace

RibcCsvReader::RibcCsvReader(const QByteArray& cp932Text)
    : text_(platform::cp932::decode(cp932Text)), lines_(countLines(text_)) {}

RibcRecordSource::Read RibcCsvReader::next(RibcRecord& record) {
    for (int field = 0; field < ribcFieldCount; ++field) {
        if (!nextValue(record.fields[field]))
            return field == 0 ? Read::End : Read::Incomplete;
    }
    record.position = ++records_;
    return Read::Record;
}

bool RibcCsvReader::atLineEnd() const {
    return position_ < text_.size() && isLineEnd(text_[position_]);
}

void RibcCsvReader::consumeLineEnd() {
    if (text_[position_] == u'\r' && position_ + 1 < text_.size() && text_[position_ + 1] == u'\n')
        ++position_;
    ++position_;
    atLineStart_ = true;
}

void RibcCsvReader::skipBlanks() {
    while (position_ < text_.size() && isBlank(text_[position_]))
        ++position_;
}

void RibcCsvReader::skipBlankLines() {
    while (atLineStart_) {
        const qsizetype lineStart = position_;
        skipBlanks();
        if (!atLineEnd()) {
            position_ = lineStart;
            return;
        }
        consumeLineEnd();
    }
}

bool RibcCsvReader::nextValue(QString& value) {
    skipBlankLines();
    if (position_ >= text_.size())
        return false;
    atLineStart_ = false;
    skipBlanks();
    value.clear();
    if (position_ < text_.size() && text_[position_] == u'"') {
        ++position_;
        while (position_ < text_.size()) {
            const QChar c = text_[position_++];
            if (c != u'"') {
                value.append(c);
            } else if (position_ < text_.size() && text_[position_] == u'"') {
                value.append(c);
                ++position_;
            } else {
                break;
            }
        }
        // What follows the closing quote up to the separator is not part of the value.
        while (position_ < text_.size() && text_[position_] != u',' && !atLineEnd())
            ++position_;
    } else {
        const qsizetype start = position_;
        while (position_ < text_.size() && text_[position_] != u',' && !atLineEnd())
            ++position_;
        qsizetype end = position_;
        while (end > start && isBlank(text_[end - 1]))
            --end;
        value = text_.sliced(start, end - start);
    }
    if (position_ < text_.size() && text_[position_] == u',')
        ++position_;
    else if (atLineEnd())
        consumeLineEnd();
    return true;
}

RibcFileKind ribcFileKindOf(const QString& path) {
    const QString ending = path.right(3).toLower();
    if (ending == QLatin1String("csv"))
        return RibcFileKind::Csv;
    if (ending == QLatin1String("xls"))
        return RibcFileKind::Workbook;
    return RibcFileKind::Other;
}

OpenedRibcFile OpenRibcFile(const QString& path) {
    OpenedRibcFile opened;
    if (ribcFileKindOf(path) != RibcFileKind::Csv) {
        opened.message = notACodeTableMessage;
        opened.icon = MessageIcon::Warning;
        return opened;
    }
    platform::FileError error = platform::FileError::None;
    const auto contents = platform::files::readAll(path, &error);
    if (!contents) {
        opened.message = path + u'\r' + platform::describe(error);
        opened.icon = MessageIcon::Error;
        return opened;
    }
    opened.source = std::make_unique<RibcCsvReader>(*contents);
    return opened;
}

} // namespace zelbor::masters
