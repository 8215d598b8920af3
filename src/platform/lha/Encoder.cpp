/*
 * Compresses a buffer into the -lh5- bit stream. MatchFinder keeps hash chains over an 8 KiB
 * window and reports the longest earlier match for a position. encodeLh5 walks the input with one
 * step of lazy matching and turns bytes and matches into Codes. BlockWriter gathers up to
 * codesPerBlock Codes with their symbol counts, then writes each batch as a block with its own
 * Huffman trees. find needs its position inserted first, the input must stay unchanged for the
 * whole call because the finder reads it by pointer, and finish must run last.
 */
#include "platform/lha/Encoder.h"

#include "platform/lha/BitStream.h"
#include "platform/lha/Huffman.h"

#include <algorithm>
#include <cstring>

namespace zelbor::lha {
namespace {

// An 8192-byte window: distances run from 1 to 8192, so distance - 1 needs at most 13 bits.
constexpr int dictionaryBits = 13;
constexpr std::size_t dictionarySize = std::size_t{1} << dictionaryBits;
constexpr int minMatch = 3;
constexpr int maxMatch = 256;
// Match lengths 3..256 become symbols 256..509; with the 256 byte values that makes 510 symbols.
constexpr int codeSymbols = 510;
constexpr int codeCountBits = 9;
// The length tree codes lengths 1..16 as symbols 3..18, and runs of zero lengths as symbols 0, 1
// and 2; see walkCodeLengths.
constexpr int lengthTreeSymbols = 19;
constexpr int lengthTreeBits = 5;
// A position symbol is bitLength(distance - 1), from 0 to 13, so there are 14 of them.
constexpr int positionSymbols = dictionaryBits + 1;
constexpr int positionBits = 4;

// Search effort: how many chain links to follow, and the lengths that end the search early or
// make the lazy step look less hard. A three-byte match far away costs more than it saves.
constexpr int maxChain = 64;
constexpr int niceLength = 256;
constexpr int goodLength = 32;
constexpr std::size_t tooFarForThree = 4096;
// Codes gathered before a block is written; the block's 16-bit header holds this count.
constexpr std::size_t codesPerBlock = 16384;

constexpr int minHashBits = 8;
constexpr int maxHashBits = 15;

// The number of bits needed to hold value: 0 gives 0, 1 gives 1, 5 (binary 101) gives 3 and 8191
// gives 13.
int bitLength(std::uint32_t value) {
    int bits = 0;
    while (value != 0) {
        value >>= 1;
        ++bits;
    }
    return bits;
}

struct Code {
    std::uint16_t symbol;   // byte, or 256 + length - 3
    std::uint16_t distance; // distance - 1 for matches
};

class BlockWriter {
public:
    explicit BlockWriter(std::vector<std::uint8_t>& out) : bits_(out) {}

    // Counts each code as it arrives, so a block's trees come from exactly the codes in it; a
    // match also counts its position symbol. A full batch is written at once, so no block holds
    // more than codesPerBlock codes.
    void add(Code code) {
        codes_.push_back(code);
        ++codeFrequency_[code.symbol];
        if (code.symbol >= 256)
            ++positionFrequency_[bitLength(code.distance)];
        if (codes_.size() == codesPerBlock)
            writeBlock();
    }

    // Writes the last partial block, if there is one, then pads out the final byte. An empty input
    // gets only the flush.
    void finish() {
        if (!codes_.empty())
            writeBlock();
        bits_.flush();
    }

private:
    struct Tree {
        std::vector<std::uint8_t> lengths;
        std::vector<std::uint16_t> codes;
        int single = -1; // the one symbol of a tree that needs no bits
    };

    // With fewer than two used symbols codeLengths cannot build a tree, so the tree is marked
    // single: its lengths stay zero and the symbol itself is sent. When no symbol is used at all,
    // single is 0.
    static Tree makeTree(const std::vector<std::uint32_t>& frequencies) {
        Tree tree;
        int used = 0;
        int last = 0;
        for (std::size_t s = 0; s < frequencies.size(); ++s) {
            if (frequencies[s] != 0) {
                ++used;
                last = static_cast<int>(s);
            }
        }
        if (used < 2) {
            tree.single = last;
            tree.lengths.assign(frequencies.size(), 0);
            tree.codes.assign(frequencies.size(), 0);
            return tree;
        }
        tree.lengths = codeLengths(frequencies);
        tree.codes = canonicalCodes(tree.lengths);
        return tree;
    }

    // Writes the symbol's canonical code in as many bits as its length; in a single tree the
    // length is 0, so nothing is written.
    void putSymbol(const Tree& tree, int symbol) {
        bits_.put(tree.lengths[symbol], tree.codes[symbol]);
    }

    // Runs of zero code lengths as the length tree codes them.
    template <class Emit>
    static void walkCodeLengths(const std::vector<std::uint8_t>& lengths, int count, Emit emit) {
        int i = 0;
        while (i < count) {
            const int length = lengths[i++];
            if (length != 0) {
                emit(length + 2, 0, 0);
                continue;
            }
            int zeros = 1;
            while (i < count && lengths[i] == 0) {
                ++i;
                ++zeros;
            }
            // One or two zeros cost less as plain 0 symbols than as a run.
            if (zeros <= 2) {
                for (int k = 0; k < zeros; ++k)
                    emit(0, 0, 0);
            } else if (zeros <= 18) {
                emit(1, 4, zeros - 3);
            } else if (zeros == 19) {
                emit(0, 0, 0);
                emit(1, 4, 15);
            } else {
                // Nine extra bits hold zeros - 20. At most 510 lengths exist, so the run is never
                // longer than 510 and the extra value stays below 512.
                emit(2, codeCountBits, zeros - 20);
            }
        }
    }

    // Only this many lengths are written: the trailing zero lengths are dropped.
    static int usedCount(const std::vector<std::uint8_t>& lengths) {
        int count = static_cast<int>(lengths.size());
        while (count > 0 && lengths[count - 1] == 0)
            --count;
        return count;
    }

    // Writes a length or position tree. First comes a count, then each length: up to 6 in 3 bits,
    // beyond that as ones ended by a zero (length 7 is 1110, length 8 is 11110). A single tree is
    // a zero count followed by its symbol. After the zeroRunAfter-th length, a 2-bit count skips
    // up to three zero lengths before index 6; a value of -1 never triggers this.
    void writeSmallTree(const Tree& tree, int countBits, int zeroRunAfter) {
        if (tree.single >= 0) {
            bits_.put(countBits, 0);
            bits_.put(countBits, static_cast<std::uint32_t>(tree.single));
            return;
        }
        const int count = usedCount(tree.lengths);
        bits_.put(countBits, static_cast<std::uint32_t>(count));
        int i = 0;
        while (i < count) {
            const int length = tree.lengths[i++];
            if (length <= 6)
                bits_.put(3, static_cast<std::uint32_t>(length));
            else
                bits_.put(length - 3, (1u << (length - 3)) - 2);
            if (i == zeroRunAfter) {
                int zeros = 0;
                while (i < 6 && tree.lengths[i] == 0) {
                    ++i;
                    ++zeros;
                }
                bits_.put(2, static_cast<std::uint32_t>(zeros));
            }
        }
    }

    void writeBlock() {
        // Block header: the number of codes in this block.
        bits_.put(16, static_cast<std::uint32_t>(codes_.size()));
        const Tree codeTree = makeTree(codeFrequency_);
        // A block with one code symbol sends an empty length tree naming symbol 0, then a zero
        // code count and the symbol. That symbol then needs no bits in the body.
        if (codeTree.single >= 0) {
            bits_.put(lengthTreeBits, 0);
            bits_.put(lengthTreeBits, 0);
            bits_.put(codeCountBits, 0);
            bits_.put(codeCountBits, static_cast<std::uint32_t>(codeTree.single));
        } else {
            const int count = usedCount(codeTree.lengths);
            // The first pass only counts the length-tree symbols, so the length tree fits this
            // block. The second pass writes the same items with that tree, each followed by its
            // extra bits.
            std::vector<std::uint32_t> lengthFrequency(lengthTreeSymbols, 0);
            walkCodeLengths(codeTree.lengths, count,
                            [&](int symbol, int, int) { ++lengthFrequency[symbol]; });
            const Tree lengthTree = makeTree(lengthFrequency);
            writeSmallTree(lengthTree, lengthTreeBits, 3);
            bits_.put(codeCountBits, static_cast<std::uint32_t>(count));
            walkCodeLengths(codeTree.lengths, count, [&](int symbol, int extraBits, int extra) {
                putSymbol(lengthTree, symbol);
                bits_.put(extraBits, static_cast<std::uint32_t>(extra));
            });
        }
        const Tree positionTree = makeTree(positionFrequency_);
        // The position tree has no zero-run field.
        writeSmallTree(positionTree, positionBits, -1);

        for (const Code& code : codes_) {
            putSymbol(codeTree, code.symbol);
            if (code.symbol < 256)
                continue;
            // The position symbol is the bit length of distance - 1. Its top bit is implied, so
            // only bits - 1 low bits follow. Example: distance 6 stores 5 (101) as symbol 3 and
            // then the two bits 01. Distances 1 and 2 need no extra bits.
            const int bits = bitLength(code.distance);
            putSymbol(positionTree, bits);
            if (bits > 1)
                bits_.put(bits - 1, code.distance & ((1u << (bits - 1)) - 1));
        }
        // Reset so the next block's trees come from its own counts only.
        codes_.clear();
        std::fill(codeFrequency_.begin(), codeFrequency_.end(), 0);
        std::fill(positionFrequency_.begin(), positionFrequency_.end(), 0);
    }

    BitWriter bits_;
    std::vector<Code> codes_;
    std::vector<std::uint32_t> codeFrequency_ = std::vector<std::uint32_t>(codeSymbols, 0);
    std::vector<std::uint32_t> positionFrequency_ = std::vector<std::uint32_t>(positionSymbols, 0);
};

// Hash chains over the input. head_ holds the newest position for each hash of three bytes.
// previous_ links each position to the one before it with the same hash, in a ring of
// dictionarySize slots indexed by position modulo 8192.
class MatchFinder {
public:
    // Small inputs get a small hash table: filling the table would cost more than the search.
    MatchFinder(const std::uint8_t* data, std::size_t size)
        : data_(data), size_(size),
          hashBits_(std::clamp(
              bitLength(static_cast<std::uint32_t>(std::min<std::size_t>(size, 0xFFFFFFFFu))),
              minHashBits, maxHashBits)),
          head_(std::size_t{1} << hashBits_, -1) {}

    struct Match {
        int length = 0;
        std::size_t distance = 0;
    };

    // Puts position at the front of its chain. Positions with fewer than three bytes left are not
    // hashed, since hash reads three bytes.
    void insert(std::size_t position) {
        if (position + minMatch > size_)
            return;
        const std::uint32_t h = hash(position);
        previous_[position & (dictionarySize - 1)] = head_[h];
        head_[h] = static_cast<std::int64_t>(position);
    }

    // The longest match for `position` (inserted already) that beats `atLeast`.
    Match find(std::size_t position, int atLeast, int chain) const {
        Match best;
        // A match can't run past the end of the input or beyond maxMatch.
        const int limit = static_cast<int>(std::min<std::size_t>(maxMatch, size_ - position));
        if (limit < minMatch)
            return best;
        // Only a match longer than atLeast is of use; the floor of 2 means any match accepted has
        // at least minMatch bytes.
        int bestLength = std::max(atLeast, minMatch - 1);
        if (bestLength >= limit)
            return best;
        const std::uint8_t* here = data_ + position;
        // The walk starts at position's own link, which is why position must be inserted first;
        // starting at head_ would find position itself.
        std::int64_t candidate = previous_[position & (dictionarySize - 1)];
        const std::int64_t oldest =
            static_cast<std::int64_t>(position) - static_cast<std::int64_t>(dictionarySize);
        // The walk ends at a candidate older than the window, at the -1 end marker, or when the
        // chain budget runs out.
        while (candidate >= oldest && candidate >= 0 && chain-- > 0) {
            const std::uint8_t* there = data_ + candidate;
            // Cheap rejection before the full compare: a candidate that differs at index
            // bestLength can't beat the best, and the first two bytes catch most hash collisions.
            if (there[bestLength] == here[bestLength] && there[0] == here[0] &&
                there[1] == here[1]) {
                const int length = matchLength(here, there, limit);
                if (length > bestLength) {
                    const std::size_t distance = position - static_cast<std::size_t>(candidate);
                    // A three-byte match counts only within tooFarForThree; a longer one counts at
                    // any distance in the window.
                    if (length > minMatch || distance <= tooFarForThree) {
                        bestLength = length;
                        best = {length, distance};
                        // A match that reaches niceLength, or the end of the input, is taken
                        // without looking further.
                        if (length >= std::min(niceLength, limit))
                            break;
                    }
                }
            }
            const std::int64_t next = previous_[candidate & (dictionarySize - 1)];
            // Links must lead strictly backwards. A ring slot reused by a later position may hold
            // a link that does not, and stopping there keeps the walk finite.
            if (next >= candidate)
                break;
            candidate = next;
        }
        return best;
    }

private:
    std::uint32_t hash(std::size_t position) const {
        const std::uint32_t value = (std::uint32_t{data_[position]} << 16) |
                                    (std::uint32_t{data_[position + 1]} << 8) | data_[position + 2];
        // A multiplicative hash of the three bytes; the top hashBits_ bits of the product index
        // head_.
        return (value * 2654435761u) >> (32 - hashBits_);
    }

    // Compares eight bytes at a time. On a mismatch with little-endian loads, the lowest set bit
    // of x ^ y, divided by 8, is the index of the first differing byte. The byte loop finishes the
    // last fewer than eight bytes.
    static int matchLength(const std::uint8_t* a, const std::uint8_t* b, int limit) {
        int length = 0;
        while (length + 8 <= limit) {
            std::uint64_t x;
            std::uint64_t y;
            std::memcpy(&x, a + length, 8);
            std::memcpy(&y, b + length, 8);
            if (x != y)
                return length + (__builtin_ctzll(x ^ y) >> 3);
            length += 8;
        }
        while (length < limit && a[length] == b[length])
            ++length;
        return length;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    int hashBits_;
    std::vector<std::int64_t> head_;
    // A ring of chain links; -1 marks a slot with no earlier position in it.
    std::vector<std::int64_t> previous_ = std::vector<std::int64_t>(dictionarySize, -1);
};

} // namespace

// Returns the compressed data for size bytes; the reserve is only a first guess at the output
// size.
std::vector<std::uint8_t> encodeLh5(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out;
    out.reserve(size / 2 + 64);
    BlockWriter blocks(out);
    MatchFinder finder(data, size);

    // Literal codes carry distance 0, which BlockWriter ignores for symbols below 256.
    auto literal = [&](std::size_t position) { blocks.add({data[position], 0}); };
    // Stores the length as 256 + length - 3 and the distance as distance - 1, the forms
    // BlockWriter codes.
    auto match = [&](const MatchFinder::Match& m) {
        blocks.add({static_cast<std::uint16_t>(256 + m.length - minMatch),
                    static_cast<std::uint16_t>(m.distance - 1)});
    };

    // A match found at one position is kept back one step: when the next position has a longer
    // one, the first byte goes out as a literal instead.
    std::size_t position = 0;
    // While bytePending is set, the byte at position - 1 is not yet written and previous holds the
    // match found there (length 0 if none).
    bool bytePending = false;
    MatchFinder::Match previous;
    while (position < size) {
        finder.insert(position);
        // After a match of goodLength or more, only a quarter of the chain is searched for a
        // better one.
        const int chain = previous.length >= goodLength ? maxChain / 4 : maxChain;
        // Because find must beat previous.length, current is either empty or longer than previous.
        const MatchFinder::Match current = previous.length >= niceLength
                                               ? MatchFinder::Match{}
                                               : finder.find(position, previous.length, chain);
        // The pending match wins. It began at position - 1, so it ends at position - 1 + length.
        // The positions it covers are still inserted so later searches can find them; position
        // itself already was. Example: a pending match of 6 from 11, with none better at 12, ends
        // at 17 and inserts 13..16.
        if (previous.length >= minMatch && current.length <= previous.length) {
            match(previous);
            const std::size_t end = position - 1 + static_cast<std::size_t>(previous.length);
            for (std::size_t p = position + 1; p < end; ++p)
                finder.insert(p);
            position = end;
            bytePending = false;
            previous = {};
            continue;
        }
        // Either previous was no match or current beats it, so the pending byte goes out as a
        // literal.
        if (bytePending)
            literal(position - 1);
        bytePending = true;
        previous = current;
        ++position;
    }
    // The last pending position still owes its match or its byte. A pending match can't overrun,
    // because find limited it to the remaining input.
    if (bytePending) {
        if (previous.length >= minMatch)
            match(previous);
        else
            literal(position - 1);
    }
    blocks.finish();
    return out;
}

} // namespace zelbor::lha
