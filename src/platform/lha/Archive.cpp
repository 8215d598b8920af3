/*
 * Reads and writes LHA archives held in memory. readMembers walks the member headers, of levels 0,
 * 1 and 2, from the start until it reaches a zero byte or the end. It turns each header into a
 * Member and stops at the first one that is damaged, truncated or carries an unsafe name,
 * recording that header's offset. decodeMember feeds a member's packed data through decode and
 * compares the CRC-16 of the output. checkArchive does this for every member without keeping any
 * output. buildMember writes one level-2 member, packed with lh5, or stored as is when packing
 * would not make it smaller.
 */
#include "platform/lha/Archive.h"

#include "platform/lha/Crc16.h"
#include "platform/lha/Encoder.h"

#include <cstring>

namespace zelbor::lha {
namespace {

constexpr std::uint8_t osIdOfWrittenMembers = 'W';
// Written both into the fixed attribute byte and into the Attribute extended header.
constexpr std::uint8_t archiveAttribute = 0x20;

// The type byte of an extended header. Types not listed here are skipped when reading.
enum ExtendedType : std::uint8_t {
    HeaderCrc = 0x00,
    FileName = 0x01,
    DirectoryName = 0x02,
    Attribute = 0x40,
    UnixTime = 0x54,
};

std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void putLe16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void putLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    putLe16(out, value & 0xFFFF);
    putLe16(out, value >> 16);
}

bool isLeadByte(unsigned char byte) {
    // Lead-byte ranges of two-byte Shift_JIS characters. The byte after a lead byte is taken with
    // it, so a trail byte with a separator's value is not read as a separator.
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}
bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// What the extended headers of one member said.
struct Extensions {
    std::string fileName;
    std::string directory;
    bool hasFileName = false;
    // Stays -1 when the member has no UnixTime header.
    std::int64_t unixTime = -1;
    std::size_t crcOffset = 0; // offset of the header CRC's value, 0 when there is none
    std::uint16_t headerCrc = 0;
};

// Walks a chain of extended headers from `position` (the first one's size is at
// `position - 2`) up to `limit`; returns the offset after the chain, or 0 when it does not fit.
std::size_t readExtensions(const std::uint8_t* data, std::size_t position, std::size_t limit,
                           Extensions& found) {
    // Each extended header ends with the size of the next one, and the chain's first size sits
    // just before `position`. A size of 0 ends the chain.
    std::size_t next = le16(data + position - 2);
    while (next != 0) {
        // A size under 3 cannot hold the type byte and the next size field.
        if (next < 3 || next > limit - position)
            return 0;
        const std::uint8_t* body = data + position + 1;
        // The size covers the type byte, the body and the following two-byte size. A FileName
        // header for "a.txt" has size 8 and a body of length 5.
        const std::size_t length = next - 3;
        switch (data[position]) {
        case HeaderCrc:
            if (length < 2)
                return 0;
            found.crcOffset = position + 1;
            found.headerCrc = le16(body);
            break;
        case FileName:
            found.fileName.assign(reinterpret_cast<const char*>(body), length);
            found.hasFileName = true;
            break;
        case DirectoryName:
            found.directory.assign(reinterpret_cast<const char*>(body), length);
            for (char& c : found.directory) {
                // In directory names the byte 0xFF separates folders; it becomes a backslash. A
                // trailing separator is added so the directory and the name join into one path.
                if (static_cast<unsigned char>(c) == 0xFF)
                    c = '\\';
            }
            if (!found.directory.empty() && !isSeparator(found.directory.back()))
                found.directory.push_back('\\');
            break;
        case UnixTime:
            if (length >= 4)
                found.unixTime = le32(body);
            break;
        default:
            break;
        }
        position += next;
        // The next type byte follows, and its size is the two bytes just before it.
        next = le16(data + position - 2);
    }
    return position;
}

bool headerCrcMatches(const std::uint8_t* data, std::size_t from, std::size_t to,
                      const Extensions& found) {
    if (found.crcOffset == 0)
        return true;
    const std::size_t at = found.crcOffset - from;
    std::vector<std::uint8_t> header(data + from, data + to);
    // The stored CRC was computed with its own two bytes set to zero, as buildMember does, so they
    // are zeroed here before comparing.
    header[at] = 0;
    header[at + 1] = 0;
    return crc16(header.data(), header.size()) == found.headerCrc;
}

struct Parsed {
    ArchiveError error = ArchiveError::None;
    Member member;
};

Parsed readLevel0Or1(const std::uint8_t* data, std::size_t size, std::size_t offset) {
    Parsed result;
    Member& m = result.member;
    const std::uint8_t* h = data + offset;
    // h[0] counts the header bytes after the first two, and h[1] must equal the low byte of their
    // sum.
    const std::size_t baseSize = std::size_t{h[0]} + 2;
    if (baseSize > size - offset)
        return {ArchiveError::Truncated, {}};
    unsigned sum = 0;
    for (std::size_t i = 2; i < baseSize; ++i)
        sum += h[i];
    if ((sum & 0xFF) != h[1])
        return {ArchiveError::BadHeaderChecksum, {}};
    m.level = h[20];
    const std::size_t nameLength = h[21];
    // Level 0 needs 22 fixed bytes, the name and a two-byte CRC, which makes 24. Level 1 adds the
    // OS id and the first extension size, which makes 27.
    if (baseSize < (m.level == 0 ? 24u : 27u) + nameLength)
        return {ArchiveError::BadHeader, {}};
    std::memcpy(m.method, h + 2, 5);
    m.originalSize = le32(h + 11);
    m.dosTime = le32(h + 15);
    m.attribute = h[19];
    m.name.assign(reinterpret_cast<const char*>(h + 22), nameLength);
    m.crc = le16(h + 22 + nameLength);
    m.headerOffset = offset;
    if (m.level == 0) {
        m.packedSize = le32(h + 7);
        m.dataOffset = offset + baseSize;
        return result;
    }
    m.osId = h[24 + nameLength];
    Extensions found;
    const std::size_t end = readExtensions(data, offset + baseSize, size, found);
    if (end == 0)
        return {ArchiveError::Truncated, {}};
    const std::uint64_t extensionSize = end - (offset + baseSize);
    // In level 1 this field covers the extended headers plus the packed data. A value of 1000 with
    // 44 bytes of extensions leaves 956 packed bytes.
    const std::uint64_t skip = le32(h + 7);
    if (extensionSize > skip)
        return {ArchiveError::BadHeader, {}};
    if (!headerCrcMatches(data, offset, end, found))
        return {ArchiveError::BadHeaderChecksum, {}};
    m.packedSize = skip - extensionSize;
    m.dataOffset = end;
    if (found.hasFileName)
        m.name = found.fileName;
    // The directory from the extensions is put in front of the name, whether the name came from
    // the base header or from a FileName extension.
    m.name = found.directory + m.name;
    m.unixTime = found.unixTime;
    return result;
}

Parsed readLevel2(const std::uint8_t* data, std::size_t size, std::size_t offset) {
    Parsed result;
    Member& m = result.member;
    const std::uint8_t* h = data + offset;
    const std::size_t headerSize = le16(h);
    // 26 bytes: the fixed part, ending with the first extension size at bytes 24 and 25.
    if (headerSize < 26)
        return {ArchiveError::BadHeader, {}};
    if (headerSize > size - offset)
        return {ArchiveError::Truncated, {}};
    m.level = 2;
    std::memcpy(m.method, h + 2, 5);
    m.packedSize = le32(h + 7);
    m.originalSize = le32(h + 11);
    m.unixTime = le32(h + 15);
    m.attribute = h[19];
    m.crc = le16(h + 21);
    m.osId = h[23];
    m.headerOffset = offset;
    Extensions found;
    if (readExtensions(data, offset + 26, offset + headerSize, found) == 0)
        return {ArchiveError::BadHeader, {}};
    if (!headerCrcMatches(data, offset, offset + headerSize, found))
        return {ArchiveError::BadHeaderChecksum, {}};
    // A level-2 header has no name in its fixed part, so a member without a FileName extension
    // gets an empty name. isSafeName then rejects that name, unless a directory is in front of it.
    m.name = found.directory + found.fileName;
    m.dataOffset = offset + headerSize;
    return result;
}

} // namespace

const char* describe(ArchiveError error) {
    switch (error) {
    case ArchiveError::None:
        return "no error";
    case ArchiveError::Truncated:
        return "the archive is cut short";
    case ArchiveError::BadHeader:
        return "a member header is damaged";
    case ArchiveError::BadHeaderChecksum:
        return "a member header fails its checksum";
    case ArchiveError::UnsupportedLevel:
        return "a member header of an unknown level";
    case ArchiveError::UnsafeName:
        return "a member name leads outside the extraction folder";
    case ArchiveError::UnsupportedMethod:
        return "a member packed with an unknown method";
    case ArchiveError::BadData:
        return "the packed data of a member is damaged";
    case ArchiveError::BadCrc:
        return "a member fails its CRC check";
    case ArchiveError::Stopped:
        return "stopped";
    }
    return "unknown error";
}

Listing readMembers(const std::uint8_t* archive, std::size_t size) {
    Listing listing;
    std::size_t offset = 0;
    // A zero byte where a header would begin marks the end of the archive.
    while (offset < size && archive[offset] != 0) {
        Parsed parsed;
        // 22 bytes are needed to read the level at byte 20 and the level-0/1 name length at byte
        // 21.
        if (size - offset < 22) {
            parsed.error = ArchiveError::Truncated;
        } else {
            const int level = archive[offset + 20];
            if (level == 0 || level == 1)
                parsed = readLevel0Or1(archive, size, offset);
            else if (level == 2)
                parsed = readLevel2(archive, size, offset);
            else
                parsed.error = ArchiveError::UnsupportedLevel;
        }
        // The packed data must lie within the archive.
        if (parsed.error == ArchiveError::None &&
            parsed.member.packedSize > size - parsed.member.dataOffset)
            parsed.error = ArchiveError::Truncated;
        if (parsed.error == ArchiveError::None && !isSafeName(parsed.member.name))
            parsed.error = ArchiveError::UnsafeName;
        // The members read so far stay in the listing, and the error carries the offset of the
        // failing header.
        if (parsed.error != ArchiveError::None) {
            listing.error = parsed.error;
            listing.errorOffset = offset;
            return listing;
        }
        offset = parsed.member.endOffset();
        listing.members.push_back(std::move(parsed.member));
    }
    return listing;
}

ArchiveError decodeMember(const std::uint8_t* archive, const Member& member,
                          const OutputSink& sink) {
    std::uint16_t crc = 0;
    // The CRC covers every decoded chunk. With no sink the data is only checked. A sink that
    // returns false has that false passed on to decode.
    const OutputSink checking = [&](const std::uint8_t* data, std::size_t size) {
        crc = updateCrc16(crc, data, size);
        return !sink || sink(data, size);
    };
    switch (decode(member.decodingMethod(), archive + member.dataOffset,
                   static_cast<std::size_t>(member.packedSize), member.originalSize, checking)) {
    case DecodeResult::Ok:
        break;
    case DecodeResult::Truncated:
    case DecodeResult::BadData:
        return ArchiveError::BadData;
    case DecodeResult::Unsupported:
        return ArchiveError::UnsupportedMethod;
    case DecodeResult::Stopped:
        return ArchiveError::Stopped;
    }
    // Directory members are not compared with their CRC.
    if (!member.isDirectory() && crc != member.crc)
        return ArchiveError::BadCrc;
    return ArchiveError::None;
}

ArchiveError checkArchive(const std::uint8_t* archive, std::size_t size) {
    const Listing listing = readMembers(archive, size);
    if (listing.error != ArchiveError::None)
        return listing.error;
    // An archive with no members at all counts as damaged.
    if (listing.members.empty())
        return ArchiveError::BadHeader;
    for (const Member& member : listing.members) {
        const ArchiveError error = decodeMember(archive, member, nullptr);
        if (error != ArchiveError::None)
            return error;
    }
    return ArchiveError::None;
}

bool isSafeName(std::string_view name) {
    // Empty names and names with a leading separator are rejected.
    if (name.empty() || isSeparator(name.front()))
        return false;
    std::size_t componentStart = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || isSeparator(name[i])) {
            // A ".." component anywhere in the path is rejected, for example "a\..\b".
            if (name.substr(componentStart, i - componentStart) == "..")
                return false;
            componentStart = i + 1;
            continue;
        }
        const auto byte = static_cast<unsigned char>(name[i]);
        // Control bytes and ':' are rejected; ':' covers drive letters in names such as "C:x".
        if (byte < 0x20 || byte == ':')
            return false;
        if (isLeadByte(byte))
            ++i;
    }
    return true;
}

std::string_view baseName(std::string_view name) {
    // Keeps what follows the last separator, not counting trail bytes: "dir\file.txt" gives
    // "file.txt", and a name that ends in a separator gives an empty result.
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (isSeparator(name[i]))
            start = i + 1;
        else if (isLeadByte(static_cast<unsigned char>(name[i])))
            ++i;
    }
    return name.substr(std::min(start, name.size()));
}

std::vector<std::uint8_t> buildMember(const NewMember& member) {
    std::vector<std::uint8_t> packed = encodeLh5(member.data, member.size);
    // When lh5 output is no smaller than the input, the data is stored as is, with the method
    // "-lh0-".
    const bool stored = packed.size() >= member.size;
    const std::uint8_t* payload = stored ? member.data : packed.data();
    const std::size_t payloadSize = stored ? member.size : packed.size();

    std::vector<std::uint8_t> out;
    // The fixed part takes 24 bytes: size, method, packed size, original size, Unix time,
    // attribute, level 2, data CRC and OS id.
    putLe16(out, 0); // header size, set below
    const char* method = stored ? "-lh0-" : "-lh5-";
    out.insert(out.end(), method, method + 5);
    putLe32(out, static_cast<std::uint32_t>(payloadSize));
    putLe32(out, static_cast<std::uint32_t>(member.size));
    putLe32(out, static_cast<std::uint32_t>(member.unixTime));
    out.push_back(archiveAttribute);
    out.push_back(2);
    putLe16(out, crc16(member.data, member.size));
    out.push_back(osIdOfWrittenMembers);

    // The first extension is the header CRC, size 5: a type byte, a two-byte value and the next
    // size. Its value stays 0 until the whole header is known.
    putLe16(out, 5);
    out.push_back(HeaderCrc);
    const std::size_t crcAt = out.size();
    putLe16(out, 0);
    // The next extension is the FileName, sized as the name plus 3, followed by an Attribute
    // extension of size 5. A final size of 0 ends the chain.
    putLe16(out, static_cast<std::uint32_t>(member.name.size() + 3));
    out.push_back(FileName);
    out.insert(out.end(), member.name.begin(), member.name.end());
    putLe16(out, 5);
    out.push_back(Attribute);
    putLe16(out, archiveAttribute);
    putLe16(out, 0);
    // A header size whose low byte is zero would read as the end mark to some readers.
    if ((out.size() & 0xFF) == 0)
        out.push_back(0);
    out[0] = static_cast<std::uint8_t>(out.size());
    out[1] = static_cast<std::uint8_t>(out.size() >> 8);
    // The CRC is computed over the final header, including any padding, while its own field is
    // still zero.
    const std::uint16_t headerCrc = crc16(out.data(), out.size());
    out[crcAt] = static_cast<std::uint8_t>(headerCrc);
    out[crcAt + 1] = static_cast<std::uint8_t>(headerCrc >> 8);

    out.insert(out.end(), payload, payload + payloadSize);
    return out;
}

} // namespace zelbor::lha
