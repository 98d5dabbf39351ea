// The request carrier's intake: what a page's fetch to the bridge scheme hands over.
// Input: "<method> <path>" on the first line, then "Name: value" lines, then an empty line,
// then the body, as an HTTP request reads.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glib.h>

#include "fuzz_input.h"
#include "platform/bridge/bridge_intake.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto rest = fuzz::as_text(data, size);
    auto request_line = fuzz::take_until(rest, '\n');
    const auto method = fuzz::take_until(request_line, ' ');

    std::vector<std::pair<std::string, std::string>> headers;
    while (!rest.empty()) {
        const auto line = fuzz::take_until(rest, '\n');
        if (line.empty())
            break;
        auto value = line;
        const auto name = fuzz::take_until(value, ':');
        while (value.starts_with(' '))
            value.remove_prefix(1);
        headers.emplace_back(name, value);
    }
    const std::string body(rest);

    platform::BridgeRequest request;
    request.method = method;
    request.path = request_line;
    // The key the seeds carry: most inputs get past it to the checks and the body behind it.
    request.invoke_key = "k3y";
    // As the engine's header table answers: the first of that name, letter case ignored.
    request.header = [&headers](std::string_view name) -> std::optional<std::string> {
        const std::string wanted(name);
        for (const auto& [key, value] : headers)
            if (g_ascii_strcasecmp(key.c_str(), wanted.c_str()) == 0)
                return value;
        return std::nullopt;
    };
    request.all_headers = [&headers] { return std::map<std::string, std::string>(headers.begin(), headers.end()); };
    request.body = [&body] { return body; };

    const auto call = platform::read_bridge_request(request);
    (void)call;
    return 0;
}
