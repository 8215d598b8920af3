/*
 * Computes the LHA CRC-16 from tables built at compile time. Eight bytes are taken per step, and a
 * byte-wise loop handles the rest.
 */
#include "platform/lha/Crc16.h"

#include <array>

namespace zelbor::lha {
namespace {

// Eight tables, so the CRC advances eight bytes a step (slicing by eight).
using Tables = std::array<std::array<std::uint16_t, 256>, 8>;

constexpr Tables makeTables() {
    Tables tables{};
    // 0xA001 is 0x8005 reflected; tables[0] advances the CRC by one byte.
    for (unsigned i = 0; i < 256; ++i) {
        unsigned value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ 0xA001u : value >> 1;
        tables[0][i] = static_cast<std::uint16_t>(value);
    }
    // tables[t][i] is tables[0][i] pushed through t more zero bytes, so a byte t places before the
    // end of an eight-byte block is looked up directly.
    for (unsigned i = 0; i < 256; ++i) {
        for (std::size_t t = 1; t < 8; ++t)
            tables[t][i] = static_cast<std::uint16_t>(tables[0][tables[t - 1][i] & 0xFF] ^
                                                      (tables[t - 1][i] >> 8));
    }
    return tables;
}

constexpr Tables tables = makeTables();

} // namespace

std::uint16_t updateCrc16(std::uint16_t crc, const std::uint8_t* data, std::size_t size) {
    unsigned value = crc;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        // Only the first two bytes meet the 16-bit CRC; the other six are looked up on their own.
        const unsigned low = value ^ (data[i] | (data[i + 1] << 8));
        value = tables[7][low & 0xFF] ^ tables[6][low >> 8] ^ tables[5][data[i + 2]] ^
                tables[4][data[i + 3]] ^ tables[3][data[i + 4]] ^ tables[2][data[i + 5]] ^
                tables[1][data[i + 6]] ^ tables[0][data[i + 7]];
    }
    for (; i < size; ++i)
        value = tables[0][(value ^ data[i]) & 0xFF] ^ (value >> 8);
    return static_cast<std::uint16_t>(value);
}

} // namespace zelbor::lha
