#pragma once
// The packaged pages, Brotli-compressed at build time, and the operations the asset server uses.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace platform {
class Application;
}

namespace context {

struct AssetEntry {
    std::string_view path;                 // inside the start-page folder, with a leading "/"
    std::span<const std::uint8_t> stored;  // one Brotli stream
};

struct PagePolicyHashes {
    std::string_view path;
    std::span<const std::string_view> hashes;
};

// A perfect hash over the paths, found at build time: one hash and one comparison per look-up.
struct AssetIndex {
    std::uint64_t seed = 0;
    std::span<const std::uint16_t> buckets;  // entry number + 1; 0 for an empty bucket
};

struct AssetTable {
    std::span<const AssetEntry> entries;
    std::span<const std::string_view> policy_hashes_for_all_pages;
    std::span<const PagePolicyHashes> policy_hashes_per_page;
    AssetIndex index;

    const AssetEntry* find(std::string_view path) const;
};

// The asset table as the context carries it: owned, behind its operations.
class Assets {
public:
    virtual ~Assets() = default;
    virtual void prepare_assets(platform::Application& application) = 0;
    // The entry stored under exactly `path`, decompressed; nothing when absent or undecodable.
    virtual std::optional<std::vector<std::uint8_t>> asset_bytes(std::string_view path) const = 0;
    virtual std::span<const AssetEntry> asset_entries() const = 0;
    virtual std::vector<std::string_view> policy_hashes(std::string_view path) const = 0;
};

class EmbeddedAssets final : public Assets {
public:
    explicit EmbeddedAssets(AssetTable table) : table_(table) {}
    void prepare_assets(platform::Application&) override {}
    std::optional<std::vector<std::uint8_t>> asset_bytes(std::string_view path) const override;
    std::span<const AssetEntry> asset_entries() const override { return table_.entries; }
    std::vector<std::string_view> policy_hashes(std::string_view path) const override;

private:
    AssetTable table_;
};

// The table the build packed from dist/ (generated).
AssetTable embedded_asset_table();

}  // namespace context
