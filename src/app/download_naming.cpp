#include "app/download_naming.h"

#include <array>
#include <cstdint>
#include <optional>

#include "util/text.h"

namespace app {
namespace {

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

    if (std::string decoded = util::percent_decode(name); util::is_valid_utf8(decoded))
        name = std::move(decoded);

    // Characters file names must not hold on the platform the names were first made for;
    // kept out everywhere so a name means the same wherever the file travels.
    constexpr std::array refused{'<', '>', ':', '"', '/', '\\', '|', '?', '*'};
    for (char& c : name)
        for (const char bad : refused)
            if (c == bad)
                c = '_';
    return name;
}

std::string download_stem(std::string_view file_name)
{
    while (file_name.ends_with(".pdf"))
        file_name.remove_suffix(4);
    return std::string(file_name);
}

std::expected<CreatedFile, std::string> unique_download_path(std::string_view folder, std::string_view file_name,
                                                             const ExclusiveCreate& create)
{
    std::string prefix(folder);
    if (!prefix.ends_with('/'))
        prefix += '/';
    const std::string stem = download_stem(file_name);

    std::string candidate = prefix + std::string(file_name);
    for (long long counter = 1;; ++counter) {
        auto created = create(candidate);
        if (created)
            return CreatedFile{std::move(candidate), std::move(*created)};
        if (!created.error().already_present)
            return std::unexpected(std::move(created.error().text));
        candidate = prefix + stem + "_" + std::to_string(counter) + ".pdf";
    }
}

}  // namespace app
