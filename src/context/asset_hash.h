#pragma once
// The hash of the asset index. The build-time packer and the table share it.

#include <cstdint>
#include <string_view>

namespace context {

constexpr std::uint64_t asset_path_hash(std::string_view path, std::uint64_t seed)
{
    std::uint64_t hash = 0xcbf29ce484222325ull ^ seed;  // FNV-1a, seeded so the packer can avoid collisions
    for (const char c : path) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

}  // namespace context
