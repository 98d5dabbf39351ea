#include <gtest/gtest.h>

#include "app/command_args.h"

namespace {

using nlohmann::json;

struct ArgumentCase {
    const char* name;
    const char* command;
    const char* key;
    platform::Payload payload;
    std::expected<std::string, std::string> expected;
};

class CommandArguments : public testing::TestWithParam<ArgumentCase> {};

TEST_P(CommandArguments, AreTakenOrRefusedWithThePageText)
{
    const auto& c = GetParam();
    EXPECT_EQ(app::argument_text(c.command, c.key, c.payload), c.expected);
}

std::unexpected<std::string> refused(std::string text)
{
    return std::unexpected(std::move(text));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandArguments,
    testing::Values(
        ArgumentCase{"plain_text", "download_pdf", "url", json{{"url", "https://x/a.pdf"}}, "https://x/a.pdf"},
        ArgumentCase{"empty_text_and_extra_member", "download_pdf", "url", json{{"url", ""}, {"other", 1}}, ""},
        ArgumentCase{"missing_key", "download_pdf", "url", json::object(),
                     refused("invalid args `url` for command `download_pdf`: command download_pdf missing required key url")},
        ArgumentCase{"key_in_other_case", "open_file", "path", json{{"Path", "/tmp/a.pdf"}},
                     refused("invalid args `path` for command `open_file`: command open_file missing required key path")},
        ArgumentCase{"payload_not_an_object", "open_file", "path", json::array({"path"}),
                     refused("invalid args `path` for command `open_file`: command open_file missing required key path")},
        ArgumentCase{"null", "download_pdf", "url", json{{"url", nullptr}},
                     refused("invalid args `url` for command `download_pdf`: invalid type: null, expected a string")},
        ArgumentCase{"boolean", "download_pdf", "url", json{{"url", true}},
                     refused("invalid args `url` for command `download_pdf`: invalid type: boolean `true`, expected a string")},
        ArgumentCase{"negative_integer", "download_pdf", "url", json{{"url", -2}},
                     refused("invalid args `url` for command `download_pdf`: invalid type: integer `-2`, expected a string")},
        ArgumentCase{"unsigned_integer", "open_file", "path", json{{"path", 5}},
                     refused("invalid args `path` for command `open_file`: invalid type: integer `5`, expected a string")},
        ArgumentCase{"float", "download_pdf", "url", json{{"url", 1.5}},
                     refused("invalid args `url` for command `download_pdf`: invalid type: floating point `1.5`, expected a string")},
        ArgumentCase{"whole_float_keeps_its_point", "download_pdf", "url", json::parse(R"({"url": 2.0})"),
                     refused("invalid args `url` for command `download_pdf`: invalid type: floating point `2.0`, expected a string")},
        ArgumentCase{"shortest_float", "download_pdf", "url", json{{"url", 0.1}},
                     refused("invalid args `url` for command `download_pdf`: invalid type: floating point `0.1`, expected a string")},
        ArgumentCase{"sequence", "download_pdf", "url", json{{"url", json::array({1})}},
                     refused("invalid args `url` for command `download_pdf`: invalid type: sequence, expected a string")},
        ArgumentCase{"map", "download_pdf", "url", json{{"url", json::object()}},
                     refused("invalid args `url` for command `download_pdf`: invalid type: map, expected a string")},
        ArgumentCase{"raw_bytes", "open_file", "path", std::vector<std::uint8_t>{1, 2},
                     refused("invalid args `path` for command `open_file`: command open_file expected a value for key "
                             "path but the IPC call used a bytes payload")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
