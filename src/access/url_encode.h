#pragma once
// Percent-encoding as web addresses use it: which bytes each part of an address escapes.

#include <string>
#include <string_view>

namespace access_control::url {

// Each set includes the one before it, as web addresses define them.
enum class EncodeSet {
    c0_control,     // controls and everything above "~"
    fragment,       // + space " < > `
    query,          // + space " # < >   (no backtick)
    special_query,  // query + '
    path,           // query + ? ` { }
    userinfo,       // path + / : ; = @ [ \ ] ^ |
};

bool in_encode_set(unsigned char byte, EncodeSet set);

// Bytes of multi-byte UTF-8 sequences are escaped one by one, which gives the same text
// as escaping the code point's UTF-8 form.
void append_percent_encoded(std::string& out, std::string_view text, EncodeSet set);
std::string percent_encoded(std::string_view text, EncodeSet set);

inline bool is_ascii_alpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool is_ascii_digit(char c)
{
    return c >= '0' && c <= '9';
}
inline bool is_ascii_hex_digit(char c)
{
    return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline char ascii_lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string ascii_lowercased(std::string_view text);

}  // namespace access_control::url
