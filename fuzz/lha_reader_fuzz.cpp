// libFuzzer target for the LHA archive reader: every header, every member decoded and checked.
// Built and run by `./run fuzz`.
#include "platform/lha/Archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const zelbor::lha::Listing listing = zelbor::lha::readMembers(data, size);
    for (const zelbor::lha::Member& member : listing.members) {
        zelbor::lha::decodeMember(data, member,
                                  [](const std::uint8_t*, std::size_t) { return true; });
        if (zelbor::lha::baseName(member.name).size() > member.name.size())
            __builtin_trap();
    }
    return 0;
}
