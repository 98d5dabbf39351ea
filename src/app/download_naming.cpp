#include "app/download_naming.h"

#include <array>
#include <cstdint>
#include <optional>

namespace app {
namespace {

std::optional<unsigned> hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

std::string percent_decode(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const auto high = hex_value(text[i + 1]);
            const auto low = hex_value(text[i + 2]);
            if (high && low) {
                decoded += static_cast<char>(*high * 16 + *low);
                i += 2;
                continue;
            }
        }
        decoded += text[i];
    }
    return decoded;
}

bool is_valid_utf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        std::size_t length;
        std::uint32_t code;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
            code = lead & 0x1f;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            code = lead & 0x0f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3f);
        }
        // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not UTF-8.
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        if (overlong || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff)
            return false;
        i += length;
    }
    return true;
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

    if (std::string decoded = percent_decode(name); is_valid_utf8(decoded))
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
