#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Most-significant-bit-first bit streams, the order of the LHA slide methods.
namespace zelbor::lha {

class BitReader {
public:
    BitReader(const std::uint8_t* data, std::size_t size) : next_(data), end_(data + size) {
        refill();
    }

    // The next `count` bits (1..32) without consuming them.
    std::uint32_t peek(int count) const {
        return static_cast<std::uint32_t>(buffer_ >> (64 - count));
    }
    void skip(int count) {
        buffer_ <<= count;
        available_ -= count;
        if (available_ < 32)
            refill();
    }
    std::uint32_t take(int count) {
        if (count == 0)
            return 0;
        const std::uint32_t value = peek(count);
        skip(count);
        return value;
    }

    // True once more bits were consumed than the input holds (the missing ones read as zeros).
    bool overrun() const { return missingBytes_ * 8 > static_cast<std::size_t>(available_); }

private:
    void refill() {
        while (available_ <= 56) {
            std::uint64_t byte = 0;
            if (next_ < end_)
                byte = *next_++;
            else
                ++missingBytes_;
            buffer_ |= byte << (56 - available_);
            available_ += 8;
        }
    }

    const std::uint8_t* next_;
    const std::uint8_t* end_;
    std::uint64_t buffer_ = 0;
    int available_ = 0;
    std::size_t missingBytes_ = 0;
};

class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    // Appends the low `count` bits (0..32) of `value`.
    void put(int count, std::uint32_t value) {
        if (count == 0)
            return;
        buffer_ = (buffer_ << count) | (value & ((std::uint64_t{1} << count) - 1));
        pending_ += count;
        while (pending_ >= 8) {
            pending_ -= 8;
            out_.push_back(static_cast<std::uint8_t>(buffer_ >> pending_));
        }
    }
    // Pads the last byte with zero bits.
    void flush() {
        if (pending_ > 0)
            put(8 - pending_, 0);
    }

private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t buffer_ = 0;
    int pending_ = 0;
};

} // namespace zelbor::lha
