/*
 * Turns host text into one serialized form, so that hosts that mean the same compare equal as
 * strings. parse_host chooses the path: bracketed text goes through parse_ipv6 and then
 * serialize_ipv6; a host of a non-special scheme is only checked and escaped; a special host is
 * decoded, lower-cased and checked, and when its last label reads as a number it is parsed as IPv4
 * and written in dotted decimal. Each failure returns a message that quotes the text at fault.
 */
#include "access/url_host.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "access/url_encode.h"
#include "util/text.h"
#include "util/format.h"

namespace access_control::url {

namespace {

// Characters that delimit parts of an address; no host may hold them, not even an opaque one.
bool is_forbidden_host_char(char c)
{
    switch (c) {
    case '\0':
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|': return true;
    default: return false;
    }
}

// Domains also refuse the remaining controls, DEL, and any "%" still present after decoding.
bool is_forbidden_domain_char(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return is_forbidden_host_char(c) || byte < 0x20 || c == '%' || byte == 0x7F;
}

// Always returns at least one part: "" gives one empty part, "a..b" gives "a", "" and "b", and a
// trailing dot gives an empty last part.
std::vector<std::string_view> split_on_dots(std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos)
            return parts;
        start = dot + 1;
    }
}

// "0x1F", "017" and "31" all read 31; nothing when the text is no number in its radix.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    // "0x" selects hex and a leading "0" with more characters selects octal; "0" alone stays
    // decimal zero, and "0x" alone reads as zero.
    unsigned radix = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        radix = 16;
    } else if (text.size() >= 2 && text[0] == '0') {
        text.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        unsigned digit = 0;
        if (is_ascii_digit(c))
            digit = static_cast<unsigned>(c - '0');
        else if (radix == 16 && is_ascii_hex_digit(c))
            digit = static_cast<unsigned>(ascii_lower(c) - 'a' + 10);
        else
            return std::nullopt;
        // Rejects a digit too large for the radix, for example the "8" in "08".
        if (digit >= radix)
            return std::nullopt;
        // Anything this large fails as an address later; stop growing before overflow.
        if (value < (std::uint64_t{1} << 40))
            value = value * radix + digit;
    }
    return value;
}

// One trailing dot is ignored, so "1.2.3.4." tests "4". A last label of only decimal digits, or
// one that parses in hex or octal, sends the whole host to parse_ipv4; "example.123" therefore
// fails there instead of passing as a domain.
bool ends_in_a_number(std::string_view domain)
{
    auto parts = split_on_dots(domain);
    if (parts.back().empty()) {
        // A single empty part means the domain was empty.
        if (parts.size() == 1)
            return false;
        parts.pop_back();
    }
    const auto last = parts.back();
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos)
        return true;
    return parse_ipv4_number(last).has_value();
}

std::expected<std::string, std::string> parse_ipv4(std::string_view domain)
{
    auto parts = split_on_dots(domain);
    // Drops the empty part that one trailing dot leaves.
    if (parts.back().empty() && parts.size() > 1)
        parts.pop_back();
    if (parts.size() > 4)
        return std::unexpected(util::format("IPv4 address \"{}\" has too many parts", domain));
    std::vector<std::uint64_t> numbers;
    for (auto part : parts) {
        auto number = parse_ipv4_number(part);
        if (!number)
            return std::unexpected(util::format("IPv4 address \"{}\" has a part that is no number", domain));
        numbers.push_back(*number);
    }
    // Every part except the last must fit in one byte.
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255)
            return std::unexpected(util::format("IPv4 address \"{}\" has a part above 255", domain));
    // With n parts the last one fills the remaining 5 - n bytes: in "1.65535" the limit is 2^24,
    // and the result is 1.0.255.255.
    if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size()))))
        return std::unexpected(util::format("IPv4 address \"{}\" is out of range", domain));
    std::uint64_t address = numbers.back();
    // Leading parts go into the high bytes in order: part 0 is shifted left by 24 bits, part 1 by
    // 16 and part 2 by 8.
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        address += numbers[i] << (8 * (3 - i));
    return util::format("{}.{}.{}.{}", (address >> 24) & 0xFF, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                        address & 0xFF);
}

// best starts at 1, so only runs of two or more zero pieces are compressed, and the strict ">"
// keeps the first of two equal runs: 1,0,0,2,0,0,3,4 gives "1::2:0:0:3:4". Pieces are written with
// util::hex_lower.
std::string serialize_ipv6(const std::array<std::uint16_t, 8>& pieces)
{
    // The first longest run of two or more zero pieces becomes "::".
    int compress = -1;
    int best = 1;
    for (int i = 0; i < 8;) {
        int run = 0;
        while (i + run < 8 && pieces[static_cast<std::size_t>(i + run)] == 0)
            ++run;
        if (run > best) {
            best = run;
            compress = i;
        }
        i += run > 0 ? run : 1;
    }
    std::string out;
    bool ignore_zero = false;
    for (int i = 0; i < 8; ++i) {
        if (ignore_zero && pieces[static_cast<std::size_t>(i)] == 0)
            continue;
        ignore_zero = false;
        if (i == compress) {
            // At the start no piece has written a colon yet, so "::" is needed there; elsewhere
            // the previous piece already wrote one. A run that reaches the end gives forms like
            // "1::".
            out += i == 0 ? "::" : ":";
            ignore_zero = true;
            continue;
        }
        out += util::hex_lower(pieces[static_cast<std::size_t>(i)]);
        if (i != 7)
            out += ':';
    }
    return out;
}

}  // namespace

// Fills the eight 16-bit pieces from left to right. compress records where "::" stood, and the
// pieces read after it are moved to the end of the array at the close.
std::expected<std::string, std::string> parse_ipv6(std::string_view input)
{
    const auto fail = [&](std::string_view why) {
        return std::unexpected(util::format("IPv6 address \"{}\" {}", input, why));
    };
    std::array<std::uint16_t, 8> pieces{};
    std::size_t piece = 0;
    std::optional<std::size_t> compress;
    std::size_t p = 0;
    // Reading past the end yields '\0', so lookahead never leaves the input.
    const auto at = [&](std::size_t i) { return i < input.size() ? input[i] : '\0'; };
    const auto more = [&] { return p < input.size(); };

    if (at(p) == ':') {
        if (at(p + 1) != ':')
            return fail("begins with a single colon");
        p += 2;
        // Leading "::" sets compress to 1 and leaves piece 0 as zero.
        compress = ++piece;
    }
    while (more()) {
        if (piece == 8)
            return fail("has too many pieces");
        if (at(p) == ':') {
            if (compress)
                return fail("has more than one \"::\"");
            ++p;
            // In "1::2" the first colon is taken with the "1", and this one sets compress to 2, so
            // "2" lands in piece 2 before the move.
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        // Takes at most four hex digits; a fifth is then reported as a character that is no hex
        // digit.
        while (length < 4 && more() && is_ascii_hex_digit(at(p))) {
            const char c = at(p);
            value = value * 16 + static_cast<unsigned>(is_ascii_digit(c) ? c - '0' : ascii_lower(c) - 'a' + 10);
            ++p;
            ++length;
        }
        // The digits just read as hex are rewound and read again as decimal IPv4 parts.
        if (at(p) == '.') {
            // An IPv4 address in the last two pieces.
            if (length == 0)
                return fail("has an empty IPv4 part");
            p -= length;
            // An IPv4 tail needs two pieces, so it must start at piece 6 or earlier.
            if (piece > 6)
                return fail("has no room for its IPv4 part");
            int numbers_seen = 0;
            while (more()) {
                if (numbers_seen > 0) {
                    if (at(p) == '.' && numbers_seen < 4)
                        ++p;
                    else
                        return fail("has a malformed IPv4 part");
                }
                if (!is_ascii_digit(at(p)))
                    return fail("has a malformed IPv4 part");
                int ipv4_piece = -1;
                while (more() && is_ascii_digit(at(p))) {
                    const int number = at(p) - '0';
                    // A part that starts with "0" and has more digits, such as "01", fails.
                    if (ipv4_piece == 0)
                        return fail("has a leading zero in its IPv4 part");
                    ipv4_piece = ipv4_piece < 0 ? number : ipv4_piece * 10 + number;
                    if (ipv4_piece > 255)
                        return fail("has an IPv4 part above 255");
                    ++p;
                }
                pieces[piece] = static_cast<std::uint16_t>(pieces[piece] * 0x100 + ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4)
                    ++piece;
            }
            if (numbers_seen != 4)
                return fail("has a short IPv4 part");
            // The IPv4 tail must end the address.
            break;
        }
        if (at(p) == ':') {
            ++p;
            // A single trailing colon fails; "1::" is handled by the compress branch instead.
            if (!more())
                return fail("ends with a colon");
        } else if (more()) {
            return fail("holds a character that is no hex digit");
        }
        pieces[piece++] = static_cast<std::uint16_t>(value);
    }
    if (compress) {
        // Moves the pieces written after "::" to the end of the array, back to front, and leaves
        // zeros in the gap; "1::2" becomes 1,0,0,0,0,0,0,2.
        std::size_t swaps = piece - *compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(pieces[piece], pieces[*compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return fail("has too few pieces");
    }
    return serialize_ipv6(pieces);
}

std::expected<std::string, std::string> parse_host(std::string_view input, bool special)
{
    if (!input.empty() && input.front() == '[') {
        if (input.back() != ']' || input.size() < 2)
            return std::unexpected(util::format("host \"{}\" has an unclosed \"[\"", input));
        auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address)
            return std::unexpected(address.error());
        // The brackets are put back so the result can stand in an address.
        return "[" + *address + "]";
    }
    if (!special) {
        for (char c : input)
            if (is_forbidden_host_char(c))
                return std::unexpected(util::format("host \"{}\" holds a forbidden character", input));
        // An opaque host keeps its case; only controls and non-ASCII bytes are escaped.
        return percent_encoded(input, EncodeSet::c0_control);
    }
    // Checks and lower-casing run on the decoded text, so an escaped byte is judged like the byte
    // itself.
    const std::string domain = util::percent_decode(input);
    for (char c : domain)
        if (static_cast<unsigned char>(c) >= 0x80)
            return std::unexpected(util::format("host \"{}\" is not ASCII; such hosts are not supported", input));
    if (domain.empty())
        return std::unexpected(std::string("empty host"));
    std::string ascii = ascii_lowercased(domain);
    for (char c : ascii)
        if (is_forbidden_domain_char(c))
            return std::unexpected(util::format("host \"{}\" holds a forbidden character", input));
    // "0x7f.1" ends in a number and is written as 127.0.0.1.
    if (ends_in_a_number(ascii))
        return parse_ipv4(ascii);
    return ascii;
}

}  // namespace access_control::url
