/*
 * Reads one stream out of an OLE2 compound file held in memory, checking every sector index, chain
 * and size against the file's bytes. open runs readHeader, readFatSectors and readDirectory in
 * that order, and each relies on the sector shift, sector count or FAT sectors stored by the one
 * before. readMiniStreamPlace then locates the mini stream as far as it can. readRootStream
 * searches the entries directly below the root by name, ignoring case, and reads a match through
 * the FAT or, below the cutoff size, through the mini FAT. Data read from a single run points into
 * the file's bytes, so those bytes must outlive it.
 */
#include "platform/xls/CompoundFileReader.h"

#include <QtEndian>
#include <vector>

namespace zelbor::platform::xls {
namespace {

constexpr QByteArrayView signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
constexpr qsizetype headerSize = 512;
constexpr int headerFatEntries = 109;
constexpr quint32 endOfChain = 0xFFFFFFFE;
constexpr quint32 noStream = 0xFFFFFFFF;
constexpr qsizetype entrySize = 128;
constexpr quint8 streamEntry = 2;
constexpr int smallestSectorShift = 7; // a directory entry must fit into a sector
constexpr int largestSectorShift = 16;

quint16 u16(QByteArrayView data, qsizetype at) {
    return qFromLittleEndian<quint16>(data.data() + at);
}

quint32 u32(QByteArrayView data, qsizetype at) {
    return qFromLittleEndian<quint32>(data.data() + at);
}

// Rounds up: 513 bytes with a shift of 9 take (513 + 511) >> 9 = 2 sectors.
qsizetype sectorsFor(quint64 size, int shift) {
    return qsizetype((size + (quint64(1) << shift) - 1) >> shift);
}

} // namespace

std::optional<CompoundFileReader> CompoundFileReader::open(QByteArrayView file) {
    CompoundFileReader reader(file);
    if (!reader.readHeader() || !reader.readFatSectors() || !reader.readDirectory())
        return std::nullopt;
    reader.readMiniStreamPlace();
    return reader;
}

bool CompoundFileReader::readHeader() {
    if (file_.size() < headerSize || !file_.startsWith(signature))
        return false;
    sectorShift_ = u16(file_, 30);
    miniSectorShift_ = u16(file_, 32);
    // A mini sector larger than a sector would break readMini's mapping of mini sectors onto
    // sectors.
    if (sectorShift_ < smallestSectorShift || sectorShift_ > largestSectorShift ||
        miniSectorShift_ < 2 || miniSectorShift_ > sectorShift_)
        return false;
    // Sector 0 begins after the header, or after a whole first sector when sectors are larger than
    // the header, so a shift of 12 puts it at 4096. A file with no byte past that point holds no
    // sector.
    const qsizetype firstSector = qMax(headerSize, qsizetype(1) << sectorShift_);
    if (file_.size() <= firstSector)
        return false;
    // A partial trailing sector counts, so sector() can return a short view for the last index.
    sectorCount_ = quint32(sectorsFor(quint64(file_.size() - firstSector), sectorShift_));
    firstDirectorySector_ = u32(file_, 48);
    miniStreamCutoff_ = u32(file_, 56);
    firstMiniFatSector_ = u32(file_, 60);
    return true;
}

// The FAT's own sectors: the first 109 listed in the header, the rest in the DIFAT chain.
bool CompoundFileReader::readFatSectors() {
    const quint32 declared = u32(file_, 44);
    if (declared > sectorCount_)
        return false;
    const auto take = [&](quint32 sector) {
        if (sector >= sectorCount_)
            return false;
        fatSectors_.append(sector);
        return true;
    };
    for (int i = 0; i < headerFatEntries && quint32(fatSectors_.size()) < declared; ++i) {
        if (!take(u32(file_, 76 + 4 * i)))
            return false;
    }
    // Each DIFAT sector lists FAT sectors in all but its last four bytes, which name the next
    // DIFAT sector, so a 512-byte sector lists 127.
    const qsizetype perDifatSector = ((qsizetype(1) << sectorShift_) / 4) - 1;
    quint32 difat = u32(file_, 68);
    for (quint32 steps = 0; quint32(fatSectors_.size()) < declared; ++steps) {
        // Counting steps ends a DIFAT chain that loops, since a valid chain has no more links than
        // the file has sectors.
        if (difat >= sectorCount_ || steps >= sectorCount_)
            return false;
        const QByteArrayView entries = sector(difat);
        if (entries.size() < (perDifatSector + 1) * 4)
            return false;
        for (qsizetype i = 0; i < perDifatSector && quint32(fatSectors_.size()) < declared; ++i) {
            if (!take(u32(entries, 4 * i)))
                return false;
        }
        difat = u32(entries, 4 * perDifatSector);
    }
    return !fatSectors_.isEmpty();
}

QByteArrayView CompoundFileReader::sector(quint32 index) const {
    const qsizetype size = qsizetype(1) << sectorShift_;
    const qsizetype at = qMax(headerSize, size) + qsizetype(index) * size;
    if (index >= sectorCount_ || at >= file_.size())
        return {};
    return file_.sliced(at, qMin(size, file_.size() - at));
}

// Entry `index` of an allocation table kept in the given sectors (the FAT or the mini FAT).
std::optional<quint32> CompoundFileReader::tableEntry(const QList<quint32>& tableSectors,
                                                      quint32 index) const {
    const qsizetype perSector = (qsizetype(1) << sectorShift_) / 4;
    // With 512-byte sectors a table sector holds 128 entries, so entry 300 lies in the third table
    // sector at byte (300 % 128) * 4 = 176.
    const qsizetype tableSector = index / perSector;
    if (tableSector >= tableSectors.size())
        return std::nullopt;
    const QByteArrayView entries = sector(tableSectors[tableSector]);
    const qsizetype at = (index % perSector) * 4;
    if (at + 4 > entries.size())
        return std::nullopt;
    return u32(entries, at);
}

// The sectors of a chain of the FAT, at most `maxLength` of them; nullopt when it points
// outside the file or comes back to a sector it passed.
std::optional<QList<quint32>> CompoundFileReader::chain(quint32 start, qsizetype maxLength) const {
    QList<quint32> sectors;
    std::vector<bool> seen(sectorCount_, false);
    // Reaching maxLength stops the walk without failure, so a chain longer than its stream needs
    // is accepted. `seen` catches a chain that loops.
    for (quint32 at = start; at != endOfChain && sectors.size() < maxLength;) {
        if (at >= sectorCount_ || seen[at])
            return std::nullopt;
        seen[at] = true;
        sectors.append(at);
        const std::optional<quint32> next = tableEntry(fatSectors_, at);
        if (!next)
            return std::nullopt;
        at = *next;
    }
    return sectors;
}

std::optional<CompoundFileReader::Entry> CompoundFileReader::entry(quint32 index) const {
    const qsizetype perSector = (qsizetype(1) << sectorShift_) / entrySize;
    const qsizetype directorySector = index / perSector;
    if (directorySector >= directorySectors_.size())
        return std::nullopt;
    const QByteArrayView sectorData = sector(directorySectors_[directorySector]);
    const qsizetype at = (index % perSector) * entrySize;
    if (at + entrySize > sectorData.size())
        return std::nullopt;
    const QByteArrayView data = sectorData.sliced(at, entrySize);
    Entry result;
    const int nameBytes = qMin<int>(u16(data, 64), 64);
    // The stored length is in bytes and counts a terminating zero, so 10 bytes give 4 characters,
    // and 0 or 1 give an empty name. The cap keeps the copy within the entry's first 64 bytes.
    const qsizetype nameLength = qMax(0, nameBytes / 2 - 1);
    result.name.resize(nameLength);
    qFromLittleEndian<char16_t>(data.data(), nameLength, result.name.data());
    result.type = quint8(data[66]);
    result.left = u32(data, 68);
    result.right = u32(data, 72);
    result.child = u32(data, 76);
    result.start = u32(data, 116);
    result.size = u32(data, 120);
    // The high 32 bits of the size are added only when the header value at this offset is 4 or
    // more.
    if (u16(file_, 26) >= 4)
        result.size |= quint64(u32(data, 124)) << 32;
    return result;
}

bool CompoundFileReader::readRegular(quint32 start, quint64 size, QByteArray& data) const {
    const std::optional<QList<quint32>> sectors = chain(start, sectorsFor(size, sectorShift_));
    // A chain that ends before it covers `size` is damage.
    if (!sectors || sectors->size() < sectorsFor(size, sectorShift_))
        return false;
    if (size > 0 && sectors->last() == sectors->first() + quint32(sectors->size() - 1)) {
        // One run of sectors, as writers lay out most streams: no copy.
        const QByteArrayView first = sector(sectors->first());
        const qsizetype at = first.data() - file_.data();
        if (at + qsizetype(size) > file_.size())
            return false;
        // No copy is made: `data` shares the file's bytes and is valid only while they are.
        data = QByteArray::fromRawData(first.data(), qsizetype(size));
        return true;
    }
    data.resize(qsizetype(size));
    qsizetype done = 0;
    for (quint32 index : *sectors) {
        const QByteArrayView bytes = sector(index);
        const qsizetype take = qMin<qsizetype>(bytes.size(), qsizetype(size) - done);
        // Every sector except the one holding the stream's end must be whole, so a short sector
        // inside the stream fails the read.
        if (take < qMin<qsizetype>(qsizetype(1) << sectorShift_, qsizetype(size) - done))
            return false;
        std::copy_n(bytes.data(), take, data.data() + done);
        done += take;
    }
    return true;
}

// Small streams live in the mini stream (the root entry's data), in mini sectors chained by the
// mini FAT.
bool CompoundFileReader::readMini(quint32 start, quint64 size, QByteArray& data) const {
    const qsizetype miniSize = qsizetype(1) << miniSectorShift_;
    const qsizetype miniCount = sectorsFor(miniStreamSize_, miniSectorShift_);
    const qsizetype needed = sectorsFor(size, miniSectorShift_);
    std::vector<bool> seen(miniCount, false);
    data.resize(qsizetype(size));
    qsizetype done = 0;
    quint32 at = start;
    for (qsizetype i = 0; i < needed; ++i) {
        // The bound and `seen` stop a chain that leaves the mini stream or loops. When
        // readMiniStreamPlace found no mini stream, miniCount is 0 and any non-empty small stream
        // fails here.
        if (at >= miniCount || seen[at])
            return false;
        seen[at] = true;
        // Maps the mini sector's place in the mini stream onto a regular sector and an offset
        // inside it. With 64-byte mini sectors and 512-byte sectors, mini sector 10 starts at byte
        // 640, which is byte 128 of the mini stream's second sector.
        const quint64 offset = quint64(at) << miniSectorShift_;
        const qsizetype regular = qsizetype(offset >> sectorShift_);
        if (regular >= miniStreamSectors_.size())
            return false;
        const QByteArrayView bytes = sector(miniStreamSectors_[regular]);
        const qsizetype within = qsizetype(offset & ((quint64(1) << sectorShift_) - 1));
        const qsizetype take = qMin(miniSize, qsizetype(size) - done);
        if (within + take > bytes.size())
            return false;
        std::copy_n(bytes.data() + within, take, data.data() + done);
        done += take;
        const std::optional<quint32> next = tableEntry(miniFatSectors_, at);
        // A missing mini FAT entry is tolerated only after the last mini sector this stream needs.
        if (!next)
            return i + 1 == needed;
        at = *next;
    }
    return true;
}

bool CompoundFileReader::readDirectory() {
    const std::optional<QList<quint32>> directory = chain(firstDirectorySector_, sectorCount_);
    if (!directory || directory->isEmpty())
        return false;
    directorySectors_ = *directory;
    // Each directory sector holds sector size / 128 entries, which is 4 for 512-byte sectors.
    // readRootStream treats an index at or past this count as damage.
    entryCount_ = quint32(directory->size() * ((qsizetype(1) << sectorShift_) / entrySize));
    // Entry 0 is the root. Its child starts the stream search, and its start and size locate the
    // mini stream.
    const std::optional<Entry> root = entry(0);
    if (!root)
        return false;
    root_ = *root;
    return true;
}

// Where the mini stream lies; a file whose mini stream cannot be found keeps its large streams.
void CompoundFileReader::readMiniStreamPlace() {
    // The root's size bounds the chain. If either chain is damaged, the mini stream stays empty
    // and only streams at or above the cutoff can be read.
    const qsizetype most = qMin<qsizetype>(sectorsFor(root_.size, sectorShift_), sectorCount_);
    const std::optional<QList<quint32>> sectors = chain(root_.start, most);
    const std::optional<QList<quint32>> miniFat = chain(firstMiniFatSector_, sectorCount_);
    if (!sectors || !miniFat)
        return;
    miniStreamSectors_ = *sectors;
    miniFatSectors_ = *miniFat;
    miniStreamSize_ = qMin(root_.size, quint64(sectors->size()) << sectorShift_);
}

CompoundFileReader::Result CompoundFileReader::readRootStream(QStringView name,
                                                              QByteArray& data) const {
    std::vector<bool> seen(entryCount_, false);
    // A stack holding the root's child and, through left and right links, its siblings. Children
    // of storages are never pushed, so only entries directly below the root are searched.
    QList<quint32> pending{root_.child};
    while (!pending.isEmpty()) {
        const quint32 index = pending.takeLast();
        if (index == noStream)
            continue;
        if (index >= entryCount_ || seen[index])
            return Result::Damaged;
        seen[index] = true;
        const std::optional<Entry> found = entry(index);
        if (!found)
            return Result::Damaged;
        pending.append(found->left);
        pending.append(found->right);
        if (found->type != streamEntry || found->name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // A size larger than the whole file is refused before any data is allocated for it.
        if (found->size > quint64(file_.size()))
            return Result::Damaged;
        const bool read = found->size >= miniStreamCutoff_
                              ? readRegular(found->start, found->size, data)
                              : readMini(found->start, found->size, data);
        return read ? Result::Found : Result::Damaged;
    }
    return Result::Missing;
}

} // namespace zelbor::platform::xls
