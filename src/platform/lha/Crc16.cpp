#include "platform/lha/Crc16.h"

#include <array>

namespace zelbor::lha {
namespace {

constexpr std::array<std::uint16_t, 256> makeTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ 0xA001u : value >> 1;
        table[i] = static_cast<std::uint16_t>(value);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> table = makeTable();

} // namespace

std::uint16_t updateCrc16(std::uint16_t crc, const std::uint8_t* data, std::size_t size) {
    unsigned value = crc;
    for (std::size_t i = 0; i < size; ++i)
        value = table[(value ^ data[i]) & 0xFF] ^ (value >> 8);
    return static_cast<std::uint16_t>(value);
}

} // namespace zelbor::lha
