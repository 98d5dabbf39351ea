// Argument reading of the program's own commands and of every built-in group: each shared
// typed read and each group's own reader, on a payload a page chose. Input: the payload's
// JSON text, read as the bridge reads it; a text that does not parse is sent as a raw-bytes
// payload instead, which every reader must refuse with a text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "platform/bridge/page_json.h"
#include "platform/groups/base_directory.h"
#include "platform/groups/group_args.h"
#include "platform/groups/open_target.h"
#include "platform/groups/path_text.h"
#include "platform/runtime/command_args.h"

namespace {

using namespace platform;

// Every reader on one argument.
void read_argument(const Invocation& call, std::string_view key)
{
    (void)optional_text_arg(call, key);
    (void)bool_arg(call, key);
    (void)number_arg(call, key);
    (void)id_arg(call, key);
    for (const int scale : {0, 1, 2}) {
        (void)groups::read_size(call, key, scale);
        (void)groups::read_position(call, key, scale);
    }
    (void)groups::read_event_target(call, key);
    (void)groups::read_background_colour(call, key);
    if (const auto found = find_arg(call, key); found && *found) {
        (void)describe_json_value(**found);
        (void)groups::base_directory_from(**found);
    }
    // What the path and shell groups then do with the texts they read.
    if (const auto text = text_arg(call, key)) {
        (void)groups::check_open_target(*text);
        (void)groups::path_text::normalize(*text);
        (void)groups::path_text::dirname(*text);
        (void)groups::path_text::basename(*text, groups::path_text::extname(*text));
        (void)groups::path_text::is_absolute(*text);
    }
    if (const auto list = text_list_arg(call, key)) {
        (void)groups::path_text::join(*list);
        (void)groups::path_text::resolve(*list, "/home/user");
    }
}

// Every reader on each argument the payload has, and on one it lacks.
void read_everything(const Invocation& call)
{
    read_argument(call, "absent");
    if (const auto* json = std::get_if<nlohmann::json>(&call.payload); json && json->is_object())
        for (const auto& [key, value] : json->items())
            read_argument(call, key);
    (void)groups::read_event_name(call);
    (void)groups::read_channel_id(call);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto text = fuzz::as_text(data, size);
    Invocation call;
    call.command = "fuzzed";
    if (auto json = parse_page_json(text))
        call.payload = std::move(*json);
    else
        call.payload = std::vector<std::uint8_t>(data, data + size);
    read_everything(call);
    return 0;
}
