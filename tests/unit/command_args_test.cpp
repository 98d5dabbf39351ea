/*
 * Table-driven tests of text_arg and the other typed argument readers, comparing both the value
 * taken and the exact refusal text. Each refusal prefixes a cause with the key and command. The
 * causes distinguish a missing key, a JSON value of the wrong type quoted with its value, and a
 * bytes payload. Key lookup is case-sensitive, and a payload that is not an object counts as
 * missing the key. Each parameterised instance is named from its case name.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/runtime/command_args.h"

namespace {

using nlohmann::json;

struct ArgumentCase {
    const char* name;
    const char* command;
    const char* key;
    platform::Payload payload;
    // Either the text the reader should return or the full refusal text it should give.
    std::expected<std::string, std::string> expected;
};

class CommandArguments : public testing::TestWithParam<ArgumentCase> {};

TEST_P(CommandArguments, AreTakenOrRefusedWithThePageText)
{
    const auto& c = GetParam();
    const platform::Invocation call{.command = c.command, .payload = c.payload};
    EXPECT_EQ(platform::text_arg(call, c.key), c.expected);
}

// Wraps a refusal so table entries read as ordinary expected values.
std::unexpected<std::string> refused(std::string text)
{
    return std::unexpected(std::move(text));
}

// Both integer signs print as "integer". Floats keep a point (2.0) and use their shortest form
// (0.1). The last lambda names each test from its name field, which gtest requires to be letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandArguments,
    testing::Values(
        ArgumentCase{"plain_text", "download_pdf", "url", json{{"url", "https://x/a.pdf"}}, "https://x/a.pdf"},
        ArgumentCase{"empty_text_and_extra_member", "download_pdf", "url", json{{"url", ""}, {"other", 1}}, ""},
        ArgumentCase{
            "missing_key", "download_pdf", "url", json::object(),
            refused("invalid args `url` for command `download_pdf`: command download_pdf missing required key url")},
        ArgumentCase{
            "key_in_other_case", "open_file", "path", json{{"Path", "/tmp/a.pdf"}},
            refused("invalid args `path` for command `open_file`: command open_file missing required key path")},
        ArgumentCase{
            "payload_not_an_object", "open_file", "path", json::array({"path"}),
            refused("invalid args `path` for command `open_file`: command open_file missing required key path")},
        ArgumentCase{"null", "download_pdf", "url", json{{"url", nullptr}},
                     refused("invalid args `url` for command `download_pdf`: invalid type: null, expected a string")},
        ArgumentCase{
            "boolean", "download_pdf", "url", json{{"url", true}},
            refused("invalid args `url` for command `download_pdf`: invalid type: boolean `true`, expected a string")},
        ArgumentCase{
            "negative_integer", "download_pdf", "url", json{{"url", -2}},
            refused("invalid args `url` for command `download_pdf`: invalid type: integer `-2`, expected a string")},
        ArgumentCase{
            "unsigned_integer", "open_file", "path", json{{"path", 5}},
            refused("invalid args `path` for command `open_file`: invalid type: integer `5`, expected a string")},
        ArgumentCase{"float", "download_pdf", "url", json{{"url", 1.5}},
                     refused("invalid args `url` for command `download_pdf`: invalid type: floating point `1.5`, "
                             "expected a string")},
        ArgumentCase{"whole_float_keeps_its_point", "download_pdf", "url", json::parse(R"({"url": 2.0})"),
                     refused("invalid args `url` for command `download_pdf`: invalid type: floating point `2.0`, "
                             "expected a string")},
        ArgumentCase{"shortest_float", "download_pdf", "url", json{{"url", 0.1}},
                     refused("invalid args `url` for command `download_pdf`: invalid type: floating point `0.1`, "
                             "expected a string")},
        ArgumentCase{
            "sequence", "download_pdf", "url", json{{"url", json::array({1})}},
            refused("invalid args `url` for command `download_pdf`: invalid type: sequence, expected a string")},
        ArgumentCase{"map", "download_pdf", "url", json{{"url", json::object()}},
                     refused("invalid args `url` for command `download_pdf`: invalid type: map, expected a string")},
        ArgumentCase{"raw_bytes", "open_file", "path", std::vector<std::uint8_t>{1, 2},
                     refused("invalid args `path` for command `open_file`: command open_file expected a value for key "
                             "path but the IPC call used a bytes payload")}),
    [](const auto& info) { return std::string(info.param.name); });

// The other typed readers the command groups use, on shapes a page can send.
TEST(CommandArgumentReaders, GiveATypedValueOrTheArgumentText)
{
    // Every reader here is called on command c with key k, so refusal builds the shared prefix.
    const auto call = [](json payload) { return platform::Invocation{.command = "c", .payload = std::move(payload)}; };
    const auto refusal = [](std::string cause) { return refused("invalid args `k` for command `c`: " + cause); };
    using Ids = std::expected<std::uint64_t, std::string>;

    // id_arg takes any whole number up to the uint64 maximum. It refuses negatives, and a float
    // such as 1e20, written out in full digits with a trailing .0. A numeric string is not
    // converted.
    EXPECT_EQ(platform::id_arg(call({{"k", 7}}), "k"), Ids(7u));
    EXPECT_EQ(platform::id_arg(call({{"k", std::numeric_limits<std::uint64_t>::max()}}), "k"),
              Ids(std::numeric_limits<std::uint64_t>::max()));
    EXPECT_EQ(platform::id_arg(call({{"k", -1}}), "k"),
              Ids(refusal("invalid type: integer `-1`, expected a whole number from 0")));
    EXPECT_EQ(platform::id_arg(call({{"k", 1e20}}), "k"),
              Ids(refusal("invalid type: floating point `100000000000000000000.0`, expected a whole number from 0")));
    EXPECT_EQ(platform::id_arg(call({{"k", "3"}}), "k"),
              Ids(refusal("invalid type: string \"3\", expected a whole number from 0")));

    using Numbers = std::expected<double, std::string>;
    // number_arg takes integers as doubles. An array payload is refused as missing the key, and an
    // object value as the wrong type.
    EXPECT_EQ(platform::number_arg(call({{"k", 1e308}}), "k"), Numbers(1e308));
    EXPECT_EQ(platform::number_arg(call({{"k", -4}}), "k"), Numbers(-4.0));
    EXPECT_EQ(platform::number_arg(call(json::array()), "k"), Numbers(refusal("command c missing required key k")));
    EXPECT_EQ(platform::number_arg(call({{"k", {{"kind", 5}}}}), "k"),
              Numbers(refusal("invalid type: map, expected a number")));

    using Optional = std::expected<std::optional<std::string>, std::string>;
    // optional_text_arg gives nullopt for a null payload or a null member. A boolean is still
    // refused.
    EXPECT_EQ(platform::optional_text_arg(call(nullptr), "k"), Optional(std::nullopt));
    EXPECT_EQ(platform::optional_text_arg(call({{"k", nullptr}}), "k"), Optional(std::nullopt));
    EXPECT_EQ(platform::optional_text_arg(call({{"k", false}}), "k"),
              Optional(refusal("invalid type: boolean `false`, expected a string")));

    using Lists = std::expected<std::vector<std::string>, std::string>;
    // text_list_arg needs a sequence whose every element is a string. A bare string is refused as
    // not a sequence.
    EXPECT_EQ(platform::text_list_arg(call({{"k", {"a", "b"}}}), "k"), Lists(std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(platform::text_list_arg(call({{"k", {"a", json::array()}}}), "k"),
              Lists(refusal("invalid type: sequence, expected a string")));
    EXPECT_EQ(platform::text_list_arg(call({{"k", "a"}}), "k"),
              Lists(refusal("invalid type: string \"a\", expected a sequence of strings")));
}

}  // namespace
