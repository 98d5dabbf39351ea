// The depth scan and parser every JSON text of a page goes through (a request body, a
// whole message). Beside crashes, it holds the scan to the parser: a text the parser
// accepts within the depth limit is taken, one nested deeper is refused as too deep, and
// a text the parser refuses is refused.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_input.h"
#include "platform/bridge/page_json.h"

namespace {

// Counts nesting without building anything; false on the first syntax error.
struct DepthCount {
    std::size_t depth = 0;
    std::size_t deepest = 0;

    bool open()
    {
        deepest = std::max(deepest, ++depth);
        return true;
    }
    bool close()
    {
        --depth;
        return true;
    }
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(nlohmann::json::number_integer_t) { return true; }
    bool number_unsigned(nlohmann::json::number_unsigned_t) { return true; }
    bool number_float(nlohmann::json::number_float_t, const std::string&) { return true; }
    bool string(std::string&) { return true; }
    bool binary(nlohmann::json::binary_t&) { return true; }
    bool start_object(std::size_t) { return open(); }
    bool key(std::string&) { return true; }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto text = fuzz::as_text(data, size);
    const auto parsed = platform::parse_page_json(text);

    DepthCount count;
    const bool valid = nlohmann::json::sax_parse(text, &count, nlohmann::json::input_format_t::json, true);
    if (!valid) {
        fuzz::require(!parsed, "a text the parser refuses is refused");
        return 0;
    }
    if (count.deepest > platform::kPageJsonDepthLimit) {
        fuzz::require(!parsed && parsed.error().starts_with("recursion limit exceeded at line "),
                      "a valid text nested too deep is refused as too deep");
        return 0;
    }
    fuzz::require(parsed.has_value(), "a valid text within the depth limit is taken");
    // What is taken reads back as the same value from its own text.
    const auto again = platform::parse_page_json(parsed->dump());
    fuzz::require(again && *again == *parsed, "a taken value reads back from its own text");
    return 0;
}
