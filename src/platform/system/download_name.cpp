#include "platform/system/download_name.h"

#include "util/text.h"

namespace platform {
namespace {

// Percent-decoded when that gives UTF-8; else as written.
std::string decoded_if_utf8(std::string_view text)
{
    std::string decoded = util::percent_decode(text);
    return util::is_valid_utf8(decoded) ? decoded : std::string(text);
}

// Whether the lower-case form of `text` ends in ".pdf". Folding ASCII letters is exactly
// full Unicode lower-casing here: no other character lower-cases to '.', 'p', 'd' or 'f'.
bool ends_with_pdf_in_any_case(std::string_view text)
{
    if (text.size() < 4)
        return false;
    const auto tail = text.substr(text.size() - 4);
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return tail[0] == '.' && lower(tail[1]) == 'p' && lower(tail[2]) == 'd' && lower(tail[3]) == 'f';
}

std::string pdf_download_stem(std::string_view file_name)
{
    while (file_name.ends_with(".pdf"))
        file_name.remove_suffix(4);
    return std::string(file_name);
}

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
    return decoded_if_utf8(address);
}

}  // namespace

std::string pdf_file_name_from_url(std::string_view url_text)
{
    std::string_view last = url_text;
    if (const auto slash = url_text.rfind('/'); slash != std::string_view::npos)
        last = url_text.substr(slash + 1);
    if (const auto question = last.find('?'); question != std::string_view::npos)
        last = last.substr(0, question);

    std::string name(last);
    if (!ends_with_pdf_in_any_case(name))
        name += ".pdf";
    return with_safe_characters(decoded_if_utf8(name));
}

NameSeries pdf_download_names(std::string_view file_name)
{
    return {std::string(file_name), pdf_download_stem(file_name), ".pdf"};
}

std::expected<std::string, std::string> unique_pdf_download_path(std::string_view folder, std::string_view file_name,
                                                                 const ClaimPath& claim)
{
    return claim_first_free_path(folder, pdf_download_names(file_name), claim);
}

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
