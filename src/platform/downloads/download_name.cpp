#include "platform/downloads/download_name.h"

#include "util/text.h"

namespace platform {
namespace {

// The address's path, without query and fragment, after its last slash; percent-decoded
// when that gives UTF-8.
std::string last_path_segment(std::string_view address)
{
    if (const auto end = address.find_first_of("?#"); end != std::string_view::npos)
        address = address.substr(0, end);
    if (const auto scheme = address.find("://"); scheme != std::string_view::npos) {
        address.remove_prefix(scheme + 3);
        const auto path = address.find('/');
        address = path == std::string_view::npos ? std::string_view() : address.substr(path);
    }
    if (const auto slash = address.rfind('/'); slash != std::string_view::npos)
        address.remove_prefix(slash + 1);
    std::string decoded = util::percent_decode(address);
    return util::is_valid_utf8(decoded) ? decoded : std::string(address);
}

}  // namespace

NameSeries engine_download_names(std::string_view suggested, std::string_view address)
{
    std::string name = with_safe_characters(suggested.empty() ? last_path_segment(address) : std::string(suggested));
    // Slashes are gone; these three would still name the folder or its parent.
    if (name.empty() || name == "." || name == "..")
        name = "download";
    auto dot = name.rfind('.');
    if (dot == 0 || dot == std::string::npos)
        dot = name.size();
    return NameSeries{name, name.substr(0, dot), name.substr(dot)};
}

}  // namespace platform
