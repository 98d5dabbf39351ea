/*
 * Derives a download's file name from URL text alone, then walks candidate names until one can be
 * claimed. pdf_file_name_from_url feeds download_names, whose series is handed to
 * platform::claim_first_free_path with the caller's claim.
 */
#include "app/download_naming.h"

#include <cstdint>
#include <optional>

#include "util/text.h"

namespace app {
namespace {

// Whether the lower-case form of `text` ends in ".pdf". Folding ASCII letters is exactly
// full Unicode lower-casing here: no other character lower-cases to '.', 'p', 'd' or 'f'.
bool ends_with_pdf_in_any_case(std::string_view text)
{
    // Fewer than four characters cannot hold ".pdf".
    if (text.size() < 4)
        return false;
    const auto tail = text.substr(text.size() - 4);
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return tail[0] == '.' && lower(tail[1]) == 'p' && lower(tail[2]) == 'd' && lower(tail[3]) == 'f';
}

}  // namespace

std::string pdf_file_name_from_url(std::string_view url_text)
{
    std::string_view last = url_text;
    if (const auto slash = url_text.rfind('/'); slash != std::string_view::npos)
        last = url_text.substr(slash + 1);
    if (const auto question = last.find('?'); question != std::string_view::npos)
        last = last.substr(0, question);

    // The ending is checked before decoding: "a%2Epdf" does not end in ".pdf", so it becomes
    // "a%2Epdf.pdf", which decodes to "a.pdf.pdf".
    std::string name(last);
    if (!ends_with_pdf_in_any_case(name))
        name += ".pdf";

    // When decoding does not give UTF-8, the still-encoded name is kept.
    if (std::string decoded = util::percent_decode(name); util::is_valid_utf8(decoded))
        name = std::move(decoded);

    return platform::with_safe_characters(std::move(name));
}

std::string download_stem(std::string_view file_name)
{
    // Repeated removal: "a.pdf.pdf" gives "a", while "a.PDF" is kept whole and so gets
    // "a.PDF_1.pdf".
    while (file_name.ends_with(".pdf"))
        file_name.remove_suffix(4);
    return std::string(file_name);
}

platform::NameSeries download_names(std::string_view file_name)
{
    return {std::string(file_name), download_stem(file_name), ".pdf"};
}

std::expected<std::string, std::string> unique_download_path(std::string_view folder, std::string_view file_name,
                                                             const platform::ClaimPath& claim)
{
    return platform::claim_first_free_path(folder, download_names(file_name), claim);
}

}  // namespace app
