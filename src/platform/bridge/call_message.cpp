/*
 * Turns a posted call message into a page call through the bridge's shared message reader.
 */
#include "platform/bridge/call_message.h"

#include "platform/bridge/message_names.h"

namespace platform {

std::optional<std::expected<PageCall, std::string>> read_call_message(GVariant* parameters)
{
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kCallMessageType)))
        return std::nullopt;
    const char* origin = nullptr;
    const char* text = nullptr;
    g_variant_get(parameters, "(&s&s)", &origin, &text);
    // An origin with no caller address gives an empty one, and the call still goes on to be read.
    auto address = caller_address_of(origin);
    return read_bridge_message(text, address ? std::move(*address) : std::string());
}

}  // namespace platform
