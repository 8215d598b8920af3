// libFuzzer target for the LHA codec: the input read as an archive (every header, every member
// decoded and checked), and the input packed as a member and read back, which must give it again.
// Built and run by `./run fuzz`.
#include "platform/lha/Archive.h"

#include <cstring>

namespace {

void readAsArchive(const std::uint8_t* data, std::size_t size) {
    const zelbor::lha::Listing listing = zelbor::lha::readMembers(data, size);
    for (const zelbor::lha::Member& member : listing.members) {
        zelbor::lha::decodeMember(data, member,
                                  [](const std::uint8_t*, std::size_t) { return true; });
        if (zelbor::lha::baseName(member.name).size() > member.name.size())
            __builtin_trap();
    }
}

void packAndReadBack(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> archive = zelbor::lha::buildMember({"fuzz.bin", 0, data, size});
    const zelbor::lha::Listing listing = zelbor::lha::readMembers(archive.data(), archive.size());
    if (listing.error != zelbor::lha::ArchiveError::None || listing.members.size() != 1)
        __builtin_trap();
    std::size_t offset = 0;
    const auto error = zelbor::lha::decodeMember(
        archive.data(), listing.members[0], [&](const std::uint8_t* piece, std::size_t length) {
            if (offset + length > size || std::memcmp(data + offset, piece, length) != 0)
                __builtin_trap();
            offset += length;
            return true;
        });
    if (error != zelbor::lha::ArchiveError::None || offset != size)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    readAsArchive(data, size);
    packAndReadBack(data, size);
    return 0;
}
