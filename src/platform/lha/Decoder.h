#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Decoders of the member data: -lh0- (stored) and the slide methods -lh5-, -lh6-, -lh7-.
namespace zelbor::lha {

enum class Method { Stored, Lh5, Lh6, Lh7, Directory, Unsupported };

Method methodFromId(const char id[5]);

enum class DecodeResult { Ok, Truncated, BadData, Unsupported, Stopped };

// Receives the decoded bytes in order; returning false stops the decoding.
using OutputSink = std::function<bool(const std::uint8_t* data, std::size_t size)>;

// Decodes `packed` into exactly `originalSize` bytes.
DecodeResult decode(Method method, const std::uint8_t* packed, std::size_t packedSize,
                    std::uint64_t originalSize, const OutputSink& sink);

} // namespace zelbor::lha
