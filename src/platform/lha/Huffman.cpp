/*
 * Builds and reads canonical Huffman codes. codeLengths turns symbol counts into lengths of at
 * most maxCodeLength. canonicalCodes gives each length its codes in order of length, then symbol.
 * DecodeTable turns the same lengths back into symbols. A DecodeTable must be built, or made
 * single, before decode; it uses a 10-bit lookup table for short codes and a per-length search for
 * longer ones.
 */
#include "platform/lha/Huffman.h"

#include <algorithm>
#include <numeric>

namespace zelbor::lha {

std::vector<std::uint8_t> codeLengths(const std::vector<std::uint32_t>& frequencies) {
    const int symbols = static_cast<int>(frequencies.size());
    std::vector<int> used;
    for (int s = 0; s < symbols; ++s) {
        if (frequencies[s] != 0)
            used.push_back(s);
    }
    // Most frequent first; ties by symbol so the result does not depend on the sort.
    std::sort(used.begin(), used.end(), [&](int a, int b) {
        return frequencies[a] != frequencies[b] ? frequencies[a] > frequencies[b] : a < b;
    });
    const int leaves = static_cast<int>(used.size());

    // Two-queue Huffman construction over the leaves in ascending weight.
    std::vector<std::uint64_t> weight(2 * leaves);
    std::vector<int> parent(2 * leaves, -1);
    // Leaves are stored in ascending weight, so node 0 is the least frequent symbol.
    for (int i = 0; i < leaves; ++i)
        weight[i] = frequencies[used[leaves - 1 - i]];
    int leafNext = 0;
    int innerNext = leaves;
    int innerEnd = leaves;
    // Inner nodes come out in non-decreasing weight, so the smallest node is always at the front
    // of one of the two queues; a tie prefers the leaf.
    auto takeSmallest = [&]() {
        if (leafNext < leaves && (innerNext >= innerEnd || weight[leafNext] <= weight[innerNext]))
            return leafNext++;
        return innerNext++;
    };
    // A tree of n leaves has n - 1 inner nodes; the last one built, at index 2n - 2, is the root.
    while (innerEnd < 2 * leaves - 1) {
        const int a = takeSmallest();
        const int b = takeSmallest();
        weight[innerEnd] = weight[a] + weight[b];
        parent[a] = parent[b] = innerEnd;
        ++innerEnd;
    }

    // Depth of each leaf, counted per length; leaves deeper than the limit are cut to it and the
    // counts repaired until they form a complete code again.
    std::vector<int> depth(2 * leaves - 1, 0);
    // A parent always has a higher index than its children, so counting down from just below the
    // root finds each parent's depth first.
    for (int node = 2 * leaves - 3; node >= 0; --node)
        depth[node] = depth[parent[node]] + 1;
    std::uint32_t perLength[maxCodeLength + 1] = {};
    for (int i = 0; i < leaves; ++i)
        ++perLength[std::min(depth[i], maxCodeLength)];
    // The Kraft sum scaled by 2^16: a code of length l takes 2^(16 - l). A full tree sums to
    // exactly 2^16, so any excess comes from the clamping to 16.
    std::uint32_t kraft = 0;
    for (int length = 1; length <= maxCodeLength; ++length)
        kraft += perLength[length] << (maxCodeLength - length);
    // Each step drops one 16-bit code and moves one shorter code a level down, turning it into two
    // codes. The leaf count stays the same and the sum falls by exactly 1, so the loop stops at a
    // complete code. Example: a code at 15 becomes two at 16, a net gain of one at 16 after the
    // drop.
    while (kraft > (1u << maxCodeLength)) {
        --perLength[maxCodeLength];
        for (int length = maxCodeLength - 1; length > 0; --length) {
            if (perLength[length] != 0) {
                --perLength[length];
                perLength[length + 1] += 2;
                break;
            }
        }
        --kraft;
    }

    // The shortest lengths go to the most frequent symbols, in the order of used.
    std::vector<std::uint8_t> lengths(symbols, 0);
    int next = 0;
    for (int length = 1; length <= maxCodeLength; ++length) {
        for (std::uint32_t k = 0; k < perLength[length]; ++k)
            lengths[used[next++]] = static_cast<std::uint8_t>(length);
    }
    return lengths;
}

// Example: the lengths A=1, B=2, C=2 give A=0, B=10 and C=11, since start[2] = (0 + 1) << 1 = 2.
std::vector<std::uint16_t> canonicalCodes(const std::vector<std::uint8_t>& lengths) {
    std::uint32_t count[maxCodeLength + 2] = {};
    for (std::uint8_t length : lengths)
        ++count[length];
    // Length 0 marks an unused symbol, which takes no code space.
    count[0] = 0;
    std::uint32_t start[maxCodeLength + 2] = {};
    for (int length = 1; length <= maxCodeLength; ++length)
        start[length + 1] = (start[length] + count[length]) << 1;
    std::vector<std::uint16_t> codes(lengths.size(), 0);
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        if (lengths[s] != 0)
            codes[s] = static_cast<std::uint16_t>(start[lengths[s]]++);
    }
    return codes;
}

void DecodeTable::single(int symbol) {
    singleSymbol_ = symbol;
}

// Rejects any length above 16, or a set that asks for more codes than exist (left < 0). An
// incomplete set is accepted, and its unused bit patterns decode to -1. Clears any earlier
// single().
bool DecodeTable::build(const std::uint8_t* lengths, int symbolCount) {
    singleSymbol_ = -1;
    std::fill(std::begin(count_), std::end(count_), 0);
    for (int s = 0; s < symbolCount; ++s) {
        if (lengths[s] > maxCodeLength)
            return false;
        ++count_[lengths[s]];
    }
    count_[0] = 0;
    int left = 1;
    for (int length = 1; length <= maxCodeLength; ++length) {
        left = (left << 1) - count_[length];
        if (left < 0)
            return false;
    }

    std::uint32_t code = 0;
    std::uint16_t index = 0;
    for (int length = 1; length <= maxCodeLength; ++length) {
        firstCode_[length] = code;
        firstIndex_[length] = index;
        code = (code + count_[length]) << 1;
        index = static_cast<std::uint16_t>(index + count_[length]);
    }
    // sorted_ lists the symbols in code order: by length, then by symbol within a length.
    sorted_.assign(index, 0);
    std::uint16_t fill[maxCodeLength + 1];
    std::copy(std::begin(firstIndex_), std::end(firstIndex_), fill);
    for (int s = 0; s < symbolCount; ++s) {
        if (lengths[s] != 0)
            sorted_[fill[lengths[s]]++] = static_cast<std::uint16_t>(s);
    }

    // Each code of up to 10 bits fills every slot whose top bits equal it: code 101 of length 3
    // fills 128 slots from 640. An entry packs symbol << 5 with the length; 0 means the next code
    // is longer than 10 bits.
    std::fill(fast_.begin(), fast_.end(), 0);
    for (int length = 1; length <= fastBits; ++length) {
        for (std::uint32_t k = 0; k < count_[length]; ++k) {
            const std::uint32_t symbolCode = firstCode_[length] + k;
            const std::uint16_t entry =
                static_cast<std::uint16_t>((sorted_[firstIndex_[length] + k] << 5) | length);
            const std::uint32_t from = symbolCode << (fastBits - length);
            const std::uint32_t span = 1u << (fastBits - length);
            std::fill_n(fast_.begin() + from, span, entry);
        }
    }
    return true;
}

int DecodeTable::decodeLong(BitReader& bits) const {
    // Tries each longer length in turn. The unsigned offset wraps when code is below firstCode_,
    // which the first test rules out.
    const std::uint32_t window = bits.peek(maxCodeLength);
    for (int length = fastBits + 1; length <= maxCodeLength; ++length) {
        const std::uint32_t code = window >> (maxCodeLength - length);
        const std::uint32_t offset = code - firstCode_[length];
        if (code >= firstCode_[length] && offset < count_[length]) {
            bits.skip(length);
            return sorted_[firstIndex_[length] + offset];
        }
    }
    return -1;
}

} // namespace zelbor::lha
