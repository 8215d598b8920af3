#pragma once

#include <cstddef>
#include <cstdint>

// The CRC-16 of LHA archives (polynomial 0x8005, reflected, initial value 0), used for member
// data and for the header CRC of level-1 and level-2 headers.
namespace zelbor::lha {

std::uint16_t updateCrc16(std::uint16_t crc, const std::uint8_t* data, std::size_t size);

inline std::uint16_t crc16(const std::uint8_t* data, std::size_t size) {
    return updateCrc16(0, data, size);
}

} // namespace zelbor::lha
