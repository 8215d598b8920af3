/*
 * Decodes LHA member data. Stored members pass through unchanged, and the -lh5-, -lh6- and -lh7-
 * slide methods go through SlideDecoder. SlideDecoder reads Huffman trees block by block and
 * expands literals and back references into one buffer. Output reaches the sink in chunks, and
 * after each flush the last window of bytes moves to the front to serve as the dictionary. A sink
 * returning false ends decoding with Stopped, and reading past the packed data gives Truncated.
 */
#include "platform/lha/Decoder.h"

#include "platform/lha/BitStream.h"
#include "platform/lha/Huffman.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zelbor::lha {
namespace {

constexpr int literalAndLengthSymbols = 510; // 256 bytes, then match lengths 3..256
constexpr int literalAndLengthBits = 9;
constexpr int lengthTreeSymbols = 19;
constexpr int lengthTreeBits = 5;
constexpr int minMatch = 3;

struct SlideParameters {
    int dictionaryBits;
    int positionSymbols;
    int positionBits;
};

// Each entry gives the dictionary size in bits, the number of distance symbols and the bit width
// of the distance-tree count. That makes an 8 KiB window for -lh5-, 32 KiB for -lh6- and 64 KiB
// for -lh7-; the default branch is the -lh5- case.
SlideParameters parametersOf(Method method) {
    switch (method) {
    case Method::Lh6:
        return {15, 16, 5};
    case Method::Lh7:
        return {16, 17, 5};
    default:
        return {13, 14, 4};
    }
}

class SlideDecoder {
public:
    // The buffer holds the dictionary, one chunk, and room for a match that starts just before the
    // chunk fills, so copyMatch never runs past its end. The chunk is never larger than the
    // member.
    SlideDecoder(Method method, const std::uint8_t* packed, std::size_t packedSize,
                 std::uint64_t originalSize, const OutputSink& sink)
        : parameters_(parametersOf(method)), bits_(packed, packedSize), remaining_(originalSize),
          sink_(sink), window_(std::size_t{1} << parameters_.dictionaryBits),
          chunk_(static_cast<std::size_t>(std::min<std::uint64_t>(maxChunk, originalSize))),
          buffer_(window_ + chunk_ + maxMatchLength) {
        // The dictionary starts filled with spaces, as the first encoders assumed.
        std::memset(buffer_.data(), ' ', window_);
        // Output begins after the dictionary, so any distance up to the window size reads inside
        // the buffer.
        position_ = window_;
        flushedTo_ = window_;
    }

    DecodeResult run() {
        std::uint32_t blockLeft = 0;
        while (remaining_ > 0) {
            if (blockLeft == 0) {
                // Each block starts with its symbol count and its trees; a count of zero stands
                // for 65536 symbols.
                blockLeft = bits_.take(16);
                if (blockLeft == 0)
                    blockLeft = 0x10000;
                if (!readTrees())
                    return failure();
            }
            --blockLeft;
            const int symbol = codes_.decode(bits_);
            if (symbol < 0)
                return failure();
            if (symbol < 256) {
                buffer_[position_++] = static_cast<std::uint8_t>(symbol);
                --remaining_;
            } else {
                const int distance = readDistance();
                if (distance < 0)
                    return failure();
                // Symbols 256..509 give match lengths 3..256; symbol 300, for example, copies 47
                // bytes.
                copyMatch(static_cast<std::size_t>(symbol - 256 + minMatch),
                          static_cast<std::size_t>(distance));
            }
            // Checked after every symbol, so decoding does not go on over zero bits once the
            // packed data is used up.
            if (bits_.overrun())
                return DecodeResult::Truncated;
            // A full chunk goes to the sink before the next symbol.
            if (position_ >= window_ + chunk_ && !flush())
                return DecodeResult::Stopped;
        }
        return flush() ? DecodeResult::Ok : DecodeResult::Stopped;
    }

private:
    static constexpr std::size_t maxChunk = 1 << 18;
    static constexpr std::size_t maxMatchLength = 256;

    DecodeResult failure() const {
        // Running out of input is the likelier cause of a bad code, so it is reported first.
        return bits_.overrun() ? DecodeResult::Truncated : DecodeResult::BadData;
    }

    bool readTrees() {
        std::uint8_t lengths[literalAndLengthSymbols];
        // The stream holds the code-length tree first, then the literal and length code lengths,
        // then the distance tree. The -1 gives the distance tree no zero run.
        if (!readSmallTree(lengthTree_, lengthTreeSymbols, lengthTreeBits, 3))
            return false;
        if (!readCodeLengths(lengths))
            return false;
        return readSmallTree(positions_, parameters_.positionSymbols, parameters_.positionBits, -1);
    }

    // The tree of code lengths and the tree of distances share this form; after the symbol at
    // `zeroRunAfter` a two-bit count of zero lengths follows.
    bool readSmallTree(DecodeTable& table, int symbols, int countBits, int zeroRunAfter) {
        const int count = static_cast<int>(bits_.take(countBits));
        if (count == 0) {
            // A count of zero means the tree holds only the symbol that follows.
            const int symbol = static_cast<int>(bits_.take(countBits));
            if (symbol >= symbols)
                return false;
            table.single(symbol);
            return true;
        }
        if (count > symbols)
            return false;
        std::uint8_t lengths[32] = {};
        int i = 0;
        while (i < count) {
            // Lengths 0..6 take three bits. A 7 grows by one for each further 1 bit before a 0, so
            // 111 1 1 0 gives 9.
            int length = static_cast<int>(bits_.take(3));
            if (length == 7) {
                while (bits_.take(1) == 1) {
                    if (++length > maxCodeLength)
                        return false;
                }
            }
            lengths[i++] = static_cast<std::uint8_t>(length);
            if (i == zeroRunAfter) {
                // With zeroRunAfter 3, two bits after the third length say how many following
                // symbols keep length zero. Binary 10, for example, skips symbols 3 and 4.
                i += static_cast<int>(bits_.take(2));
                if (i > count)
                    return false;
            }
        }
        return table.build(lengths, symbols);
    }

    bool readCodeLengths(std::uint8_t* lengths) {
        std::memset(lengths, 0, literalAndLengthSymbols);
        const int count = static_cast<int>(bits_.take(literalAndLengthBits));
        if (count == 0) {
            const int symbol = static_cast<int>(bits_.take(literalAndLengthBits));
            if (symbol >= literalAndLengthSymbols)
                return false;
            codes_.single(symbol);
            return true;
        }
        if (count > literalAndLengthSymbols)
            return false;
        int i = 0;
        while (i < count) {
            const int symbol = lengthTree_.decode(bits_);
            if (symbol < 0)
                return false;
            // Code-length symbols 3 and up stand for lengths 1 and up.
            if (symbol > 2) {
                lengths[i++] = static_cast<std::uint8_t>(symbol - 2);
                continue;
            }
            // Symbols 0, 1 and 2 are zero runs: one zero, 3..18 zeros from four bits, or 20..531
            // zeros from nine bits. Binary 0101 after symbol 1 gives 8 zeros.
            int zeros = 1;
            if (symbol == 1)
                zeros = static_cast<int>(bits_.take(4)) + 3;
            else if (symbol == 2)
                zeros = static_cast<int>(bits_.take(literalAndLengthBits)) + 20;
            // A run past the count is rejected; lengths beyond the count stay zero from the
            // memset.
            if (i + zeros > count)
                return false;
            i += zeros;
        }
        return codes_.build(lengths, literalAndLengthSymbols);
    }

    int readDistance() {
        const int symbol = positions_.decode(bits_);
        // Distance symbols 0 and 1 mean distances 1 and 2. A higher symbol s reads s-1 extra bits,
        // so symbol 5 gives 17..32, and the top symbol reaches exactly the window size.
        if (symbol <= 1)
            return symbol < 0 ? -1 : symbol + 1;
        return static_cast<int>((1u << (symbol - 1)) + bits_.take(symbol - 1)) + 1;
    }

    void copyMatch(std::size_t length, std::size_t distance) {
        // Clamped so the output never exceeds the member's original size.
        length = static_cast<std::size_t>(std::min<std::uint64_t>(length, remaining_));
        std::uint8_t* to = buffer_.data() + position_;
        const std::uint8_t* from = to - distance;
        // When source and target overlap, copying byte by byte repeats the pattern: distance 1
        // with length 5 writes the previous byte five times.
        if (distance >= length) {
            std::memcpy(to, from, length);
        } else {
            for (std::size_t k = 0; k < length; ++k)
                to[k] = from[k];
        }
        position_ += length;
        remaining_ -= length;
    }

    bool flush() {
        if (position_ > flushedTo_ && !sink_(buffer_.data() + flushedTo_, position_ - flushedTo_))
            return false;
        // Keep the last window of output as the dictionary for what follows.
        std::memmove(buffer_.data(), buffer_.data() + position_ - window_, window_);
        // position_ was at least window_, so the memmove read from inside the buffer; both marks
        // now restart at the window's end.
        position_ = window_;
        flushedTo_ = window_;
        return true;
    }

    SlideParameters parameters_;
    BitReader bits_;
    std::uint64_t remaining_;
    const OutputSink& sink_;
    std::size_t window_;
    std::size_t chunk_; // output collected before it goes to the sink
    std::vector<std::uint8_t> buffer_;
    std::size_t position_;
    std::size_t flushedTo_;
    DecodeTable lengthTree_;
    DecodeTable codes_;
    DecodeTable positions_;
};

DecodeResult copyStored(const std::uint8_t* packed, std::size_t packedSize,
                        std::uint64_t originalSize, const OutputSink& sink) {
    // Stored data must be exactly the original size: too short is Truncated, too long is BadData.
    if (packedSize < originalSize)
        return DecodeResult::Truncated;
    if (packedSize > originalSize)
        return DecodeResult::BadData;
    if (packedSize > 0 && !sink(packed, packedSize))
        return DecodeResult::Stopped;
    return DecodeResult::Ok;
}

} // namespace

Method methodFromId(const char id[5]) {
    if (id[0] != '-' || id[1] != 'l' || id[2] != 'h' || id[4] != '-')
        return Method::Unsupported;
    switch (id[3]) {
    case '0':
        return Method::Stored;
    case '5':
        return Method::Lh5;
    case '6':
        return Method::Lh6;
    case '7':
        return Method::Lh7;
    case 'd':
        return Method::Directory;
    default:
        return Method::Unsupported;
    }
}

DecodeResult decode(Method method, const std::uint8_t* packed, std::size_t packedSize,
                    std::uint64_t originalSize, const OutputSink& sink) {
    switch (method) {
    case Method::Stored:
        return copyStored(packed, packedSize, originalSize, sink);
    case Method::Lh5:
    case Method::Lh6:
    case Method::Lh7:
        return SlideDecoder(method, packed, packedSize, originalSize, sink).run();
    case Method::Directory:
        // A folder member has no data, so any nonzero original size counts as bad.
        return originalSize == 0 ? DecodeResult::Ok : DecodeResult::BadData;
    case Method::Unsupported:
        break;
    }
    return DecodeResult::Unsupported;
}

} // namespace zelbor::lha
