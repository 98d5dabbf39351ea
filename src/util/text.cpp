#include "util/text.h"

#include <algorithm>
#include <cctype>

#include "util/format.h"

namespace util {
namespace {

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Length of the valid sequence at `at`; or 0, with `invalid` set to the length of the
// maximal subpart that cannot begin a valid sequence.
std::size_t sequence_length(std::string_view bytes, std::size_t at, std::size_t& invalid)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range, narrower after some leads
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;   // no overlong forms
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
    } else {
        invalid = 1;
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const bool second = i == 1;
        if (at + i >= bytes.size() || byte(at + i) < (second ? low : 0x80) || byte(at + i) > (second ? high : 0xBF)) {
            invalid = i;
            return 0;
        }
    }
    return length;
}

}  // namespace

std::string percent_decode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string percent_decode_lossy(std::string_view text)
{
    return utf8_lossy(percent_decode(text));
}

bool is_valid_utf8(std::string_view bytes)
{
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t invalid = 0;
        const std::size_t length = sequence_length(bytes, at, invalid);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

namespace {

// `bytes` with its valid sequences copied and each maximal invalid subpart handed to `replace`,
// which writes what stands for it.
template<class Replace>
std::string with_invalid_replaced(std::string_view bytes, Replace replace)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t invalid = 0;
        if (const std::size_t length = sequence_length(bytes, at, invalid)) {
            out.append(bytes.substr(at, length));
            at += length;
        } else {
            replace(out, bytes.substr(at, invalid));
            at += invalid;
        }
    }
    return out;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes)
{
    return with_invalid_replaced(bytes, [](std::string& out, std::string_view) { out.append("\xEF\xBF\xBD"); });
}

std::string utf8_percent_escaped(std::string_view bytes)
{
    return with_invalid_replaced(bytes, [](std::string& out, std::string_view invalid) {
        for (const char c : invalid) {
            out += '%';
            out += hex_byte_upper(static_cast<unsigned char>(c));
        }
    });
}

std::string_view utf8_prefix(std::string_view bytes, std::size_t limit)
{
    if (bytes.size() <= limit)
        return bytes;
    // A character is at most four bytes: further back than three continuation bytes the
    // text is no UTF-8, and any cut is as good as another.
    const auto continues = [&](std::size_t at) { return (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80; };
    std::size_t end = limit;
    while (end > 0 && limit - end < 3 && continues(end))
        --end;
    return bytes.substr(0, continues(end) ? limit : end);
}

namespace {

bool equal_ascii_no_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

bool starts_with_ascii_no_case(std::string_view text, std::string_view affix)
{
    return text.size() >= affix.size() && equal_ascii_no_case(text.substr(0, affix.size()), affix);
}

bool ends_with_ascii_no_case(std::string_view text, std::string_view affix)
{
    return text.size() >= affix.size() && equal_ascii_no_case(text.substr(text.size() - affix.size()), affix);
}

}  // namespace util
