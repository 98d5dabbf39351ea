/*
 * Finds packaged assets by path through a seeded hash index and inflates their Brotli-compressed
 * bytes on request. policy_hashes joins the hashes meant for every page with those listed for one
 * page.
 */
#include "context/asset_table.h"

#include <memory>

#include <brotli/decode.h>

#include "context/asset_hash.h"

namespace context {
namespace {

// Empty when the decoder cannot be created, the stream is corrupt or cut short, or input remains
// after the stream ends.
std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> stored)
{
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!decoder)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(stored.size());  // first capacity: the stored size; grown as the stream asks
    const std::uint8_t* next_in = stored.data();
    std::size_t available_in = stored.size();
    for (;;) {
        // Grows by doubling plus 64: with 100 stored bytes the capacity goes 100, then at least
        // 264, then at least 592.
        if (out.size() == out.capacity())
            out.reserve(out.capacity() * 2 + 64);
        const std::size_t before = out.size();
        // Exposes the spare capacity as writable space; the part left unwritten is cut off again
        // after each decoding step.
        out.resize(out.capacity());
        std::uint8_t* next_out = out.data() + before;
        std::size_t available_out = out.size() - before;
        const auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out,
                                                          &next_out, nullptr);
        out.resize(out.size() - available_out);
        if (result == BROTLI_DECODER_RESULT_SUCCESS)
            return available_in == 0 ? std::optional(std::move(out)) : std::nullopt;
        if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT)
            return std::nullopt;  // an error, or a stream cut short
    }
}

}  // namespace

const AssetEntry* AssetTable::find(std::string_view path) const
{
    if (index.buckets.empty())
        return nullptr;
    // Each bucket holds a 1-based entry number, so 0 marks an empty slot.
    const auto slot = asset_path_hash(path, index.seed) % index.buckets.size();
    const std::uint16_t number = index.buckets[slot];
    if (number == 0)
        return nullptr;
    const AssetEntry& entry = entries[number - 1];
    // The slot gives only a candidate: a path that lands on another entry's slot is not found.
    return entry.path == path ? &entry : nullptr;
}

std::optional<std::vector<std::uint8_t>> EmbeddedAssets::asset_bytes(std::string_view path) const
{
    const AssetEntry* entry = table_.find(path);
    if (!entry)
        return std::nullopt;
    return brotli_decompress(entry->stored);
}

std::vector<std::string_view> EmbeddedAssets::policy_hashes(std::string_view path) const
{
    std::vector<std::string_view> hashes(table_.policy_hashes_for_all_pages.begin(),
                                         table_.policy_hashes_for_all_pages.end());
    // Every page entry with exactly this path adds its hashes after the hashes for all pages;
    // duplicates are kept.
    for (const auto& page : table_.policy_hashes_per_page)
        if (page.path == path)
            hashes.insert(hashes.end(), page.hashes.begin(), page.hashes.end());
    return hashes;
}

}  // namespace context
