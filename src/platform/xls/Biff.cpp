/*
 * Reads and writes BIFF record streams as XLS files use them: each record is a two-byte type, a
 * two-byte length and that many data bytes, all little-endian. splitRecords and RecordReader cut a
 * stream into records, the read and append helpers move little-endian values, and the RK helpers
 * pack a number into 32 bits when that keeps it exact. Shared string tables are read through
 * SegmentReader, which follows a record into its CONTINUE records. They are written through
 * RecordWriter, which opens a CONTINUE when a record fills and patches each length on closing, and
 * appendSst then adds an EXTSST index.
 */
#include "platform/xls/Biff.h"

#include <QtEndian>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>

namespace zelbor::platform::xls::biff {

// Trailing bytes too short for a header are ignored, but a record whose length runs past the end
// fails the whole split.
std::optional<QList<Record>> splitRecords(QByteArrayView stream) {
    QList<Record> records;
    qsizetype at = 0;
    while (at + 4 <= stream.size()) {
        const quint16 recordType = readU16(stream, at);
        const quint16 length = readU16(stream, at + 2);
        if (at + 4 + length > stream.size())
            return std::nullopt;
        records.append({recordType, at, stream.sliced(at + 4, length)});
        at += 4 + length;
    }
    return records;
}

// A record that runs past the end sets broken_, which stays set, so every later next and peekType
// fails.
bool RecordReader::next(Record& record) {
    if (broken_ || at_ + 4 > stream_.size())
        return false;
    const quint16 length = readU16(stream_, at_ + 2);
    if (at_ + 4 + length > stream_.size()) {
        broken_ = true;
        return false;
    }
    record = {readU16(stream_, at_), at_, stream_.sliced(at_ + 4, length)};
    at_ += 4 + length;
    return true;
}

// Gives the next record's type without moving on, under the same checks as next.
std::optional<quint16> RecordReader::peekType() const {
    if (broken_ || at_ + 4 > stream_.size() || at_ + 4 + readU16(stream_, at_ + 2) > stream_.size())
        return std::nullopt;
    return readU16(stream_, at_);
}

// Precondition: the two bytes from at exist; readU32 and readF64 need four and eight.
quint16 readU16(QByteArrayView data, qsizetype at) {
    return qFromLittleEndian<quint16>(data.data() + at);
}

quint32 readU32(QByteArrayView data, qsizetype at) {
    return qFromLittleEndian<quint32>(data.data() + at);
}

double readF64(QByteArrayView data, qsizetype at) {
    return std::bit_cast<double>(qFromLittleEndian<quint64>(data.data() + at));
}

void appendU16(QByteArray& out, quint16 value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void appendU32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendF64(QByteArray& out, double value) {
    char bytes[8];
    qToLittleEndian(std::bit_cast<quint64>(value), bytes);
    out.append(bytes, 8);
}

// Overwrites four bytes in place, for patching a value written earlier.
void putU32(QByteArray& out, qsizetype at, quint32 value) {
    qToLittleEndian(value, out.data() + at);
}

void appendRecord(QByteArray& out, quint16 recordType, QByteArrayView data) {
    appendU16(out, recordType);
    appendU16(out, quint16(data.size()));
    out.append(data);
}

namespace {

constexpr double rkIntegerLimit = 536870912.0; // 2^29: RK integers have 30 bits with the sign

// A whole number in [-2^29, 2^29) is shifted left by two, and bit 1 marks the integer form.
// Example: 5 becomes 5 << 2 | 2 = 22.
std::optional<quint32> rkInteger(double value) {
    if (value != std::floor(value) || value < -rkIntegerLimit || value >= rkIntegerLimit)
        return std::nullopt;
    return quint32(qint32(value)) << 2 | 2;
}

// A double fits when its low 34 bits are zero: the RK value keeps the high 32 bits, whose two low
// bits are then free for the flags.
std::optional<quint32> rkFloat(double value) {
    const quint64 bits = std::bit_cast<quint64>(value);
    if ((bits & 0x3FFFFFFFFull) != 0)
        return std::nullopt;
    return quint32(bits >> 32);
}

} // namespace

// Tries the exact forms first, then the value times 100, with bit 0 set to mean divide by 100. The
// scaled forms are kept only when decoding gives back the same double, since value * 100 can
// round.
std::optional<quint32> encodeRk(double value) {
    if (auto rk = rkInteger(value))
        return rk;
    if (auto rk = rkFloat(value))
        return rk;
    const double hundredfold = value * 100;
    if (auto rk = rkInteger(hundredfold); rk && decodeRk(*rk | 1) == value)
        return *rk | 1;
    if (auto rk = rkFloat(hundredfold); rk && decodeRk(*rk | 1) == value)
        return *rk | 1;
    return std::nullopt;
}

// Bit 1 picks a 30-bit signed integer, whose arithmetic shift keeps the sign, or the high bits of
// a double with the flag bits cleared. Bit 0 then divides by 100. Example: 22 has bit 1 set and
// gives 22 >> 2 = 5.
double decodeRk(quint32 rk) {
    const double value =
        (rk & 2) ? double(qint32(rk) >> 2) : std::bit_cast<double>(quint64(rk & ~3u) << 32);
    return (rk & 1) ? value / 100 : value;
}

// A one-byte count, then a flags byte whose bit 0 chooses two-byte characters. The count is
// clipped to the bytes present, and a missing header gives an empty string.
QString readShortString(QByteArrayView data, qsizetype at) {
    if (at + 2 > data.size())
        return QString();
    const int length = quint8(data[at]);
    const bool wide = quint8(data[at + 1]) & 1;
    const QByteArrayView chars = data.sliced(at + 2);
    if (wide) {
        const qsizetype count = qMin<qsizetype>(length, chars.size() / 2);
        QString text(count, Qt::Uninitialized);
        for (qsizetype i = 0; i < count; ++i)
            text[i] = QChar(readU16(chars, 2 * i));
        return text;
    }
    return QString::fromLatin1(chars.first(qMin<qsizetype>(length, chars.size())));
}

namespace {

constexpr quint8 flagHighByte = 0x01;
constexpr quint8 flagPhonetic = 0x04;
constexpr quint8 flagRichText = 0x08;

// Reads across a record and the CONTINUE records after it.
class SegmentReader {
public:
    // Holds a reference to segments, which must outlive the reader; reading starts at the first
    // byte of the first segment.
    explicit SegmentReader(const QList<QByteArrayView>& segments) : segments_(segments) {}

    // A null out skips the bytes. Fails if the segments run out first.
    bool readBytes(qsizetype count, QByteArray* out) {
        while (count > 0) {
            if (!ensureData())
                return false;
            const qsizetype take = qMin(count, available());
            if (out)
                out->append(current().sliced(at_, take));
            at_ += take;
            count -= take;
        }
        return true;
    }

    // A little-endian integer of 1, 2 or 4 bytes, which may straddle two segments.
    std::optional<quint32> readInteger(int size) {
        // Reads byte by byte, so an integer split by a CONTINUE boundary still reads whole.
        quint32 value = 0;
        for (int i = 0; i < size; ++i) {
            if (!ensureData())
                return std::nullopt;
            value |= quint32(quint8(current()[at_++])) << (8 * i);
        }
        return value;
    }

    // A string's characters; each CONTINUE they spill into starts with its own flags byte.
    bool readCharacters(qsizetype count, bool wide, QString& text) {
        // When a segment ends inside the characters, the next segment starts with a flags byte
        // that may switch between one- and two-byte characters. A wide character cut by the
        // boundary leaves take at 0 and fails.
        text.reserve(count);
        while (count > 0) {
            if (available() == 0) {
                if (!nextSegment() || available() == 0)
                    return false;
                wide = quint8(current()[at_++]) & flagHighByte;
            }
            const qsizetype take = qMin(count, available() / (wide ? 2 : 1));
            if (take == 0)
                return false;
            const QByteArrayView chars = current().sliced(at_, take * (wide ? 2 : 1));
            if (wide) {
                const qsizetype end = text.size();
                text.resize(end + take);
                qFromLittleEndian<char16_t>(chars.data(), take, text.data() + end);
            } else {
                text.append(QLatin1String(chars));
            }
            at_ += chars.size();
            count -= take;
        }
        return true;
    }

    // Skips empty segments; true only when no bytes remain in any of them.
    bool atEnd() {
        while (available() == 0) {
            if (!nextSegment())
                return true;
        }
        return false;
    }

private:
    QByteArrayView current() const { return segments_[segment_]; }
    qsizetype available() const { return segment_ < segments_.size() ? current().size() - at_ : 0; }
    bool nextSegment() {
        if (segment_ + 1 >= segments_.size())
            return false;
        ++segment_;
        at_ = 0;
        return true;
    }
    // True when a byte can be read, moving to the next segment if the current one is used up.
    bool ensureData() { return available() > 0 || (nextSegment() && available() > 0); }

    const QList<QByteArrayView>& segments_;
    qsizetype segment_ = 0;
    qsizetype at_ = 0;
};

// One string of the SST, or of a cell record with a two-byte length: length, flags, the
// counts of the formatting runs and the phonetic data when the flags announce them, the
// characters, the runs and the phonetic data. `runs` and `phonetic` may be null (passed over).
bool readString(SegmentReader& reader, QString& text, QByteArray* runs, QByteArray* phonetic) {
    const auto length = reader.readInteger(2);
    const auto flags = reader.readInteger(1);
    if (!length || !flags)
        return false;
    // Counts that the flags don't announce stay zero, so the reads below pass over nothing.
    std::optional<quint32> runCount = 0;
    std::optional<quint32> phoneticSize = 0;
    if (*flags & flagRichText)
        runCount = reader.readInteger(2);
    if (*flags & flagPhonetic)
        phoneticSize = reader.readInteger(4);
    // Each formatting run takes four bytes.
    return runCount && phoneticSize &&
           reader.readCharacters(*length, *flags & flagHighByte, text) &&
           reader.readBytes(qsizetype(*runCount) * 4, runs) &&
           reader.readBytes(*phoneticSize, phonetic);
}

// A string takes at least its length and flags.
constexpr qsizetype smallestStringSize = 3;

} // namespace

namespace {

// Reads the strings of an SST into `take`, their formatting runs and phonetic data only when
// `keepFormatting` is set; nullopt when the table is damaged, else its count of references.
std::optional<quint32> readSst(const QList<QByteArrayView>& segments, bool keepFormatting,
                               const std::function<void(SstString&&)>& take) {
    // The table header is eight bytes: the total references, then the count of unique strings.
    if (segments.isEmpty() || segments.first().size() < 8)
        return std::nullopt;
    const quint32 totalReferences = readU32(segments.first(), 0);
    const quint32 unique = readU32(segments.first(), 4);
    SegmentReader reader(segments);
    if (!reader.readBytes(8, nullptr))
        return std::nullopt;
    // Running out of data before all unique strings is not an error; only a string cut short
    // fails.
    for (quint32 i = 0; i < unique && !reader.atEnd(); ++i) {
        SstString string;
        if (!readString(reader, string.text, keepFormatting ? &string.runs : nullptr,
                        keepFormatting ? &string.phonetic : nullptr))
            return std::nullopt;
        take(std::move(string));
    }
    return totalReferences;
}

// Room for the strings an SST declares, but never more than its bytes can hold.
qsizetype sstCapacity(const QList<QByteArrayView>& segments) {
    // Every string needs at least three bytes, so a declared count above bytes / 3 can't be met.
    // Example: 300 bytes cap a declared million at 100.
    qsizetype bytes = 0;
    for (QByteArrayView segment : segments)
        bytes += segment.size();
    const quint32 declared =
        segments.isEmpty() || segments.first().size() < 8 ? 0 : readU32(segments.first(), 4);
    return qMin<qsizetype>(declared, bytes / smallestStringSize);
}

} // namespace

// Keeps each string with its formatting runs and phonetic data, the fields appendSst writes back.
std::optional<SharedStrings> parseSst(const QList<QByteArrayView>& segments) {
    SharedStrings sst;
    sst.strings.reserve(sstCapacity(segments));
    const std::optional<quint32> references =
        readSst(segments, true, [&](SstString&& string) { sst.strings.append(std::move(string)); });
    if (!references)
        return std::nullopt;
    sst.totalReferences = *references;
    return sst;
}

// Texts only: runs and phonetic bytes are read past and dropped.
std::optional<QList<QString>> parseSstTexts(const QList<QByteArrayView>& segments) {
    QList<QString> texts;
    texts.reserve(sstCapacity(segments));
    if (!readSst(segments, false,
                 [&](SstString&& string) { texts.append(std::move(string.text)); }))
        return std::nullopt;
    return texts;
}

// One string with a two-byte length, which may continue across the given segments.
std::optional<QString> readUnicodeString(const QList<QByteArrayView>& segments) {
    SegmentReader reader(segments);
    QString text;
    if (!readString(reader, text, nullptr, nullptr))
        return std::nullopt;
    return text;
}

namespace {

// Any character above 0xFF forces two-byte storage; otherwise the text goes out as Latin-1 bytes.
bool needsWideCharacters(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() > 0xFF)
            return true;
    }
    return false;
}

// Writes records of at most maxRecordData bytes, opening a CONTINUE when one is full.
class RecordWriter {
public:
    // Appends to stream; begin and finish bracket each record, and the destructor closes the last
    // one.
    explicit RecordWriter(QByteArray& stream) : stream_(stream) {}
    ~RecordWriter() { finish(); }

    // Closes any open record, then writes a header whose length finish patches later.
    void begin(quint16 recordType) {
        finish();
        start_ = stream_.size();
        appendU16(stream_, recordType);
        appendU16(stream_, 0);
    }
    // Patches in the little-endian count of bytes written since the header.
    void finish() {
        if (start_ < 0)
            return;
        const qsizetype length = stream_.size() - start_ - 4;
        stream_[start_ + 2] = char(length & 0xFF);
        stream_[start_ + 3] = char(length >> 8);
        start_ = -1;
    }
    // Free data bytes in the open record; meaningful only after begin.
    qsizetype room() const { return maxRecordData - (stream_.size() - start_ - 4); }
    void ensureRoom(qsizetype bytes) {
        if (room() < bytes)
            begin(type::Continue);
    }
    // Bytes from the open record's header to the write position, header included.
    qsizetype offsetInRecord() const { return stream_.size() - start_; }
    QByteArray& stream() { return stream_; }

private:
    QByteArray& stream_;
    qsizetype start_ = -1;
};

// Characters never split across records. When less room than one character remains, a CONTINUE
// opens with its own flags byte, as readCharacters expects.
void appendCharacters(RecordWriter& writer, const SstString& string, bool wide) {
    const QByteArray narrow = wide ? QByteArray() : string.text.toLatin1();
    const int charSize = wide ? 2 : 1;
    qsizetype done = 0;
    const qsizetype count = string.text.size();
    while (done < count) {
        if (writer.room() < charSize) {
            writer.begin(type::Continue);
            writer.stream().append(char(wide ? flagHighByte : 0));
        }
        const qsizetype take = qMin(count - done, writer.room() / charSize);
        if (wide) {
            for (qsizetype i = done; i < done + take; ++i)
                appendU16(writer.stream(), string.text[i].unicode());
        } else {
            writer.stream().append(narrow.constData() + done, take);
        }
        done += take;
    }
}

// Copies whole units into each record, so a four-byte formatting run never splits; phonetic bytes
// use unit 1. These CONTINUE records get no flags byte.
void appendBytes(RecordWriter& writer, const QByteArray& bytes, qsizetype unit) {
    for (qsizetype done = 0; done < bytes.size();) {
        writer.ensureRoom(unit);
        const qsizetype take = qMin(bytes.size() - done, writer.room() / unit * unit);
        writer.stream().append(bytes.constData() + done, take);
        done += take;
    }
}

// One EXTSST entry: where a string starts in the stream, and its offset from its record's header.
struct Bucket {
    quint32 streamOffset;
    quint16 offsetInRecord;
};

} // namespace

void appendSst(QByteArray& stream, const SharedStrings& sst) {
    const qsizetype count = sst.strings.size();
    // Each bucket covers perBucket strings, at least 8, which keeps the buckets to 128 or fewer.
    // Example: 2000 strings give (2000 + 127) / 128 = 16 per bucket and 125 buckets.
    const qsizetype perBucket = qMax<qsizetype>(8, (count + 127) / 128);
    QList<Bucket> buckets;
    {
        // The writer lives only in this block, so its destructor patches the last record's length
        // before EXTSST is appended.
        RecordWriter writer(stream);
        writer.begin(type::Sst);
        // The eight-byte header is written straight into the new record, which has room for it.
        appendU32(stream, sst.totalReferences);
        appendU32(stream, quint32(count));
        for (qsizetype i = 0; i < count; ++i) {
            const SstString& string = sst.strings[i];
            const bool wide = needsWideCharacters(string.text);
            const quint8 flags = (wide ? flagHighByte : 0) |
                                 (string.runs.isEmpty() ? 0 : flagRichText) |
                                 (string.phonetic.isEmpty() ? 0 : flagPhonetic);
            const qsizetype headerSize =
                3 + (string.runs.isEmpty() ? 0 : 2) + (string.phonetic.isEmpty() ? 0 : 4);
            // The header and the first character never straddle a record boundary.
            writer.ensureRoom(headerSize + (string.text.isEmpty() ? 0 : (wide ? 2 : 1)));
            // The bucket is taken after ensureRoom, so its offsets point into the record that
            // holds the string's header.
            if (i % perBucket == 0)
                buckets.append({quint32(stream.size()), quint16(writer.offsetInRecord())});
            appendU16(stream, quint16(string.text.size()));
            stream.append(char(flags));
            if (!string.runs.isEmpty())
                appendU16(stream, quint16(string.runs.size() / 4));
            if (!string.phonetic.isEmpty())
                appendU32(stream, quint32(string.phonetic.size()));
            appendCharacters(writer, string, wide);
            appendBytes(writer, string.runs, 4);
            appendBytes(writer, string.phonetic, 1);
        }
    }
    // EXTSST data: the strings per bucket, then for each bucket its stream offset, its in-record
    // offset and two zero bytes.
    QByteArray index;
    appendU16(index, quint16(perBucket));
    for (const Bucket& bucket : buckets) {
        appendU32(index, bucket.streamOffset);
        appendU16(index, bucket.offsetInRecord);
        appendU16(index, 0);
    }
    appendRecord(stream, type::ExtSst, index);
}

} // namespace zelbor::platform::xls::biff
