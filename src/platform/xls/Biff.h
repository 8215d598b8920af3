#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The pieces of the BIFF8 record format the reader and the template writer share: records,
// little-endian fields, RK numbers, Unicode strings and the shared-string table.
namespace zelbor::platform::xls::biff {

namespace type {
inline constexpr quint16 Formula = 0x0006;
inline constexpr quint16 Eof = 0x000A;
inline constexpr quint16 DateMode = 0x0022;
inline constexpr quint16 FilePass = 0x002F;
inline constexpr quint16 Continue = 0x003C;
inline constexpr quint16 ColInfo = 0x007D;
inline constexpr quint16 BoundSheet = 0x0085;
inline constexpr quint16 MulRk = 0x00BD;
inline constexpr quint16 MulBlank = 0x00BE;
inline constexpr quint16 RString = 0x00D6;
inline constexpr quint16 DbCell = 0x00D7;
inline constexpr quint16 Xf = 0x00E0;
inline constexpr quint16 MergedCells = 0x00E5;
inline constexpr quint16 Sst = 0x00FC;
inline constexpr quint16 LabelSst = 0x00FD;
inline constexpr quint16 ExtSst = 0x00FF;
inline constexpr quint16 Dimensions = 0x0200;
inline constexpr quint16 Blank = 0x0201;
inline constexpr quint16 Number = 0x0203;
inline constexpr quint16 Label = 0x0204;
inline constexpr quint16 BoolErr = 0x0205;
inline constexpr quint16 String = 0x0207;
inline constexpr quint16 Row = 0x0208;
inline constexpr quint16 Index = 0x020B;
inline constexpr quint16 Array = 0x0221;
inline constexpr quint16 DefaultRowHeight = 0x0225;
inline constexpr quint16 Table = 0x0236;
inline constexpr quint16 Rk = 0x027E;
inline constexpr quint16 Format = 0x041E;
inline constexpr quint16 ShrFmla = 0x04BC;
inline constexpr quint16 Bof = 0x0809;
} // namespace type

inline constexpr qsizetype maxRecordData = 8224;
inline constexpr quint16 biff8Version = 0x0600;
inline constexpr quint16 biff5Version = 0x0500; // BIFF5 and BIFF7 alike
inline constexpr quint16 bofGlobals = 0x0005;
inline constexpr quint16 bofWorksheet = 0x0010;
inline constexpr quint16 bofChart = 0x0020;
inline constexpr quint16 bofMacroSheet = 0x0040;

struct Record {
    quint16 type = 0;
    qsizetype offset = 0; // of the record header in the stream
    QByteArrayView data;

    qsizetype end() const { return offset + 4 + data.size(); }
};

// The records of a stream; nullopt when one runs past its end.
std::optional<QList<Record>> splitRecords(QByteArrayView stream);

// Steps through the records of a stream from a position, without copying them.
class RecordReader {
public:
    explicit RecordReader(QByteArrayView stream, qsizetype at = 0) : stream_(stream), at_(at) {}

    // The next record; false at the end of the stream, or when the record runs past it (broken).
    bool next(Record& record);
    // The type of the record after the last one read, when a whole one follows.
    std::optional<quint16> peekType() const;
    bool broken() const { return broken_; }

private:
    QByteArrayView stream_;
    qsizetype at_;
    bool broken_ = false;
};

quint16 readU16(QByteArrayView data, qsizetype at);
quint32 readU32(QByteArrayView data, qsizetype at);
double readF64(QByteArrayView data, qsizetype at);

void appendU16(QByteArray& out, quint16 value);
void appendU32(QByteArray& out, quint32 value);
void appendF64(QByteArray& out, double value);
void putU32(QByteArray& out, qsizetype at, quint32 value);
void appendRecord(QByteArray& out, quint16 type, QByteArrayView data);

// The RK form of a number, when one holds it exactly.
std::optional<quint32> encodeRk(double value);
double decodeRk(quint32 rk);

// A sheet name as BOUNDSHEET stores it (one-byte length, flags, characters).
QString readShortString(QByteArrayView data, qsizetype at);

struct SstString {
    QString text;
    QByteArray runs;     // formatting runs, 4 bytes each, kept as read
    QByteArray phonetic; // phonetic data, kept as read

    bool isPlain() const { return runs.isEmpty() && phonetic.isEmpty(); }
};

struct SharedStrings {
    quint32 totalReferences = 0;
    QList<SstString> strings;
};

// The SST from the data of its record and of the CONTINUE records after it. A table that ends
// between two strings before its declared count keeps the strings it holds.
std::optional<SharedStrings> parseSst(const QList<QByteArrayView>& segments);
// The same, the texts alone.
std::optional<QList<QString>> parseSstTexts(const QList<QByteArrayView>& segments);

// A string with a two-byte length (LABEL, RSTRING, STRING) at the start of the first segment,
// its characters continuing into the later ones (CONTINUE records); formatting runs and
// phonetic data are passed over.
std::optional<QString> readUnicodeString(const QList<QByteArrayView>& segments);

// Appends the SST (split into CONTINUE records where it outgrows one) and its EXTSST index to a
// stream being built from its start: EXTSST holds positions in the stream.
void appendSst(QByteArray& stream, const SharedStrings& sst);

} // namespace zelbor::platform::xls::biff
