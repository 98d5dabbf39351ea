/*
 * Decides byte by byte whether a part of an address escapes it, and writes each escaped byte as
 * "%" followed by two upper-case hex digits.
 */
#include "access/url_encode.h"

namespace access_control::url {

bool in_encode_set(unsigned char byte, EncodeSet set)
{
    // Controls, DEL and every non-ASCII byte are escaped in every set.
    if (byte < 0x20 || byte > 0x7E)
        return true;
    const char c = static_cast<char>(byte);
    switch (set) {
    case EncodeSet::c0_control: return false;
    case EncodeSet::fragment: return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::query: return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::special_query: return in_encode_set(byte, EncodeSet::query) || c == '\'';
    case EncodeSet::path: return in_encode_set(byte, EncodeSet::query) || c == '?' || c == '`' || c == '{' || c == '}';
    case EncodeSet::userinfo:
        return in_encode_set(byte, EncodeSet::path) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
               (c >= '[' && c <= '^') || c == '|';
    }
    // A value outside the enumeration escapes every byte.
    return true;
}

void append_percent_encoded(std::string& out, std::string_view text, EncodeSet set)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (in_encode_set(byte, set)) {
            out.push_back('%');
            // High nibble first, then low: byte 0xC3 becomes "%C3".
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
        } else {
            out.push_back(c);
        }
    }
}

std::string percent_encoded(std::string_view text, EncodeSet set)
{
    std::string out;
    // Sized for the case with nothing to escape; each escape adds two more bytes.
    out.reserve(text.size());
    append_percent_encoded(out, text, set);
    return out;
}

std::string ascii_lowercased(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = ascii_lower(c);
    return out;
}

}  // namespace access_control::url
