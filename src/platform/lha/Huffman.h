#pragma once

#include "platform/lha/BitStream.h"

#include <cstdint>
#include <vector>

// Canonical Huffman codes as the LHA slide methods use them: codes of up to 16 bits, assigned in
// order of length, then symbol.
namespace zelbor::lha {

constexpr int maxCodeLength = 16;

// Code lengths for the frequencies, no longer than maxCodeLength; an unused symbol gets 0.
// Needs at least two used symbols.
std::vector<std::uint8_t> codeLengths(const std::vector<std::uint32_t>& frequencies);

// The codes for the lengths.
std::vector<std::uint16_t> canonicalCodes(const std::vector<std::uint8_t>& lengths);

class DecodeTable {
public:
    // False when the lengths ask for more codes than exist. A table of one symbol with no bits
    // comes from single().
    bool build(const std::uint8_t* lengths, int symbolCount);
    void single(int symbol);

    // The next symbol, or -1 for a bit pattern that no symbol has.
    int decode(BitReader& bits) const {
        if (singleSymbol_ >= 0)
            return singleSymbol_;
        const std::uint16_t entry = fast_[bits.peek(fastBits)];
        if (entry != 0) {
            bits.skip(entry & 0x1F);
            return entry >> 5;
        }
        return decodeLong(bits);
    }

private:
    static constexpr int fastBits = 10;

    int decodeLong(BitReader& bits) const;

    int singleSymbol_ = -1;
    std::vector<std::uint16_t> fast_ = std::vector<std::uint16_t>(1u << fastBits);
    std::uint16_t count_[maxCodeLength + 1] = {};
    std::uint32_t firstCode_[maxCodeLength + 1] = {};
    std::uint16_t firstIndex_[maxCodeLength + 1] = {};
    std::vector<std::uint16_t> sorted_;
};

} // namespace zelbor::lha
