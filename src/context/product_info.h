/*
 * Declares the version value, its parser, and the product description that start-up builds from
 * them.
 */
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace context {

// A semantic version: major.minor.patch, with optional pre-release and build parts.
struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release;
    std::string build_metadata;

    std::string to_string() const;
    // Equality compares all five fields, so two versions that differ only in build metadata are
    // unequal.
    bool operator==(const SemanticVersion&) const = default;
};

std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text);

struct ProductInfo {
    std::string name;
    SemanticVersion version;
    std::string_view authors;
    std::string_view description;
    std::string_view package_name;
};

}  // namespace context
