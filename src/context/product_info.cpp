/*
 * Parses and prints semantic versions. parse_semantic_version removes the build metadata after the
 * first '+', then the pre-release after the first '-', and checks both with is_identifier_text. It
 * then splits the remaining major.minor.patch core at its first two dots and gives each part to
 * parse_number. to_string joins the parts back in the same layout.
 */
#include "context/product_info.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "util/format.h"

namespace context {
namespace {

bool is_identifier_text(std::string_view text)
{
    if (text.empty())
        return false;
    // Walks the dot-separated segments. An empty segment fails, so "rc..1", ".rc" and "rc." are
    // refused while "rc.1" passes. After the last segment, start passes the size and the loop
    // ends.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('.', start), text.size());
        if (end == start)
            return false;
        for (std::size_t i = start; i < end; ++i) {
            const char c = text[i];
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-'))
                return false;
        }
        start = end + 1;
    }
    return true;
}

std::expected<std::uint64_t, std::string> parse_number(std::string_view text, std::string_view part)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars fails on empty text and on values past the 64-bit range. Stopping short of the
    // end catches a sign, a space or an extra dot-part, as in patch text "3.4".
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::unexpected(util::format("invalid {} version number \"{}\"", part, text));
    // A lone "0" is accepted; "07" is refused.
    if (text.size() > 1 && text.front() == '0')
        return std::unexpected(util::format("invalid leading zero in {} version number", part));
    return value;
}

}  // namespace

// With pre-release "rc.1" and build "b5", version 1.2.3 prints as "1.2.3-rc.1+b5", which parses
// back to an equal version.
std::string SemanticVersion::to_string() const
{
    std::string text = util::format("{}.{}.{}", major, minor, patch);
    if (!pre_release.empty())
        text += "-" + pre_release;
    if (!build_metadata.empty())
        text += "+" + build_metadata;
    return text;
}

std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text)
{
    SemanticVersion version;
    if (const auto plus = text.find('+'); plus != std::string_view::npos) {
        version.build_metadata = text.substr(plus + 1);
        if (!is_identifier_text(version.build_metadata))
            return std::unexpected("invalid build metadata in version \"" + std::string(text) + "\"");
        text = text.substr(0, plus);
    }
    if (const auto dash = text.find('-'); dash != std::string_view::npos) {
        version.pre_release = text.substr(dash + 1);
        if (!is_identifier_text(version.pre_release))
            return std::unexpected("invalid pre-release in version \"" + std::string(text) + "\"");
        text = text.substr(0, dash);
    }
    const auto first = text.find('.');
    // A core with fewer than two dots, such as "1.2", is refused here.
    const auto second = first == std::string_view::npos ? first : text.find('.', first + 1);
    if (second == std::string_view::npos)
        return std::unexpected("version \"" + std::string(text) + "\" is not major.minor.patch");
    auto major = parse_number(text.substr(0, first), "major");
    auto minor = parse_number(text.substr(first + 1, second - first - 1), "minor");
    auto patch = parse_number(text.substr(second + 1), "patch");
    // All three parts are parsed before any is checked; errors are reported major first, then
    // minor, then patch.
    if (!major)
        return std::unexpected(major.error());
    if (!minor)
        return std::unexpected(minor.error());
    if (!patch)
        return std::unexpected(patch.error());
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

}  // namespace context
