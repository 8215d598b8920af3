#pragma once

#include "platform/lha/Decoder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// LHA archives in memory: reading the member headers of levels 0, 1 and 2, decoding a member
// with its CRC checked, and building level-2 members. Names stay the bytes the archive holds
// (CP932 for the archives of this system); folders are separated by '\'.
namespace zelbor::lha {

enum class ArchiveError {
    None,
    Truncated,         // the archive ends inside a header or member
    BadHeader,         // a header whose sizes do not fit together
    BadHeaderChecksum, // the level-0/1 header checksum or a header CRC does not match
    UnsupportedLevel,
    UnsafeName, // absolute, with a drive, or climbing out with ".."
    UnsupportedMethod,
    BadData, // the packed data cannot be decoded
    BadCrc,  // decoded, but the CRC of the data differs
    Stopped, // the receiver of the data gave up
};

const char* describe(ArchiveError error);

struct Member {
    std::string name;
    char method[5] = {};
    int level = 0;
    std::uint64_t packedSize = 0;
    std::uint64_t originalSize = 0;
    std::uint16_t crc = 0;
    std::uint8_t attribute = 0;
    std::uint8_t osId = 0;
    std::uint32_t dosTime = 0;  // level 0 and 1: MS-DOS date and time, local time
    std::int64_t unixTime = -1; // level 2, or an extended header: seconds since 1970 UTC
    std::size_t headerOffset = 0;
    std::size_t dataOffset = 0;

    Method decodingMethod() const { return methodFromId(method); }
    bool isDirectory() const { return decodingMethod() == Method::Directory; }
    std::size_t endOffset() const { return dataOffset + static_cast<std::size_t>(packedSize); }
};

struct Listing {
    std::vector<Member> members;
    ArchiveError error = ArchiveError::None;
    std::size_t errorOffset = 0;
};

// Every member header up to the end mark (a zero byte) or the end of the data. Stops at the
// first damaged header; a name that could leave the extraction folder counts as damage.
Listing readMembers(const std::uint8_t* archive, std::size_t size);

// Decodes the member's data and compares its CRC.
ArchiveError decodeMember(const std::uint8_t* archive, const Member& member,
                          const OutputSink& sink);

// Reads every header and decodes every member: the full check of an archive.
ArchiveError checkArchive(const std::uint8_t* archive, std::size_t size);

// False for an empty name, an absolute one, one with a drive or ':' or a control character,
// and one with a ".." component.
bool isSafeName(std::string_view name);

// The last component of a name (after the last '\' or '/'), CP932 double-byte characters kept
// whole.
std::string_view baseName(std::string_view name);

struct NewMember {
    std::string name; // CP932 bytes
    std::int64_t unixTime = 0;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// A level-2 header and the data, packed with -lh5-, or stored as -lh0- when packing does not
// make it smaller.
std::vector<std::uint8_t> buildMember(const NewMember& member);

} // namespace zelbor::lha
