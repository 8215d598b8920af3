#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The -lh5- encoder: an 8 KiB sliding dictionary searched through hash chains with one step of
// lazy matching, and blocks coded with their own Huffman trees.
namespace zelbor::lha {

std::vector<std::uint8_t> encodeLh5(const std::uint8_t* data, std::size_t size);

} // namespace zelbor::lha
