/*
 * Reads and checks the structured arguments of the built-in groups from an Invocation. Each reader
 * returns either the parsed value or an error text. Most readers look the argument up with
 * find_arg and pass its lookup error through unchanged. An absent or null argument means nothing,
 * or white for a colour, and a wrong shape is reported through wrong_type with the expected form
 * spelled out. Sizes and positions share one reader that differs only in its two member names,
 * while read_channel_id never fails and prefers a request header over the payload.
 */
#include "platform/groups/group_args.h"

#include <glib.h>

#include "platform/groups/event_registry.h"
#include "platform/runtime/command_args.h"
#include "util/format.h"

namespace platform::groups {
namespace {

// Reads the members named `first` and `second` as numbers. A pair without a "type" member counts
// as logical. Example: {type: "Physical", width: 1600, height: 1200} with scale 2 gives {800,
// 600}.
std::expected<std::optional<LogicalPair>, std::string> read_pair(const Invocation& call, std::string_view key,
                                                                 int scale, const char* first, const char* second)
{
    const auto value = find_arg(call, key);
    if (!value)
        return std::unexpected(value.error());
    // An absent argument and a JSON null both give an empty optional rather than an error.
    if (!*value || (*value)->is_null())
        return std::nullopt;
    const auto& pair = **value;
    const auto number = [&](const char* name) -> std::optional<double> {
        const auto found = pair.find(name);
        return found == pair.end() ? std::nullopt : as_number(*found);
    };
    const auto type = pair.find("type");
    const auto* type_text = type == pair.end() ? nullptr : type->get_ptr<const std::string*>();
    const bool physical = type_text && *type_text == "Physical";
    // The type is accepted only when it is absent, "Logical" or "Physical". A non-string type or
    // any other text fails the check below.
    const bool known_type = type == pair.end() || physical || (type_text && *type_text == "Logical");
    // A non-object, such as an array or a number, yields no numbers, so it is rejected below with
    // the expected shape.
    const auto a = pair.is_object() ? number(first) : std::nullopt;
    const auto b = pair.is_object() ? number(second) : std::nullopt;
    if (!a || !b || !known_type)
        return std::unexpected(wrong_type(call.command, key, pair,
                                          util::format(R"({type: "Logical" or "Physical", {}, {}})", first, second)));
    // A scale of 0 or below leaves physical values undivided, which keeps this from dividing by
    // zero.
    const double divisor = physical && scale > 0 ? scale : 1.0;
    return LogicalPair{*a / divisor, *b / divisor};
}

}  // namespace

std::expected<std::string, std::string> read_event_name(const Invocation& call)
{
    auto name = text_arg(call, "event");
    // Only a name that was read is checked, so an error from text_arg passes through unchanged.
    if (name && !is_valid_event_name(*name))
        return std::unexpected(util::format(
            "invalid event name `{}`: only letters, digits and \"-\", \"/\", \":\", \"_\" are allowed", *name));
    return name;
}

std::expected<std::optional<std::string>, std::string> read_event_target(const Invocation& call, std::string_view key)
{
    const auto value = find_arg(call, key);
    if (!value)
        return std::unexpected(value.error());
    const nlohmann::json* target = *value;
    if (!target || target->is_null())
        return std::nullopt;
    // A bare string is the label itself.
    if (const auto* label = target->get_ptr<const std::string*>())
        return *label;
    if (target->is_object()) {
        const auto kind = target->find("kind");
        const auto* kind_text = kind == target->end() ? nullptr : kind->get_ptr<const std::string*>();
        // An object without "kind", or with kind "Any", means every window. Any other string kind
        // with a string label yields that label, and the kind's value is not checked further.
        if (kind == target->end() || (kind_text && *kind_text == "Any"))
            return std::nullopt;
        const auto label = target->find("label");
        if (kind_text && label != target->end())
            if (const auto* text = label->get_ptr<const std::string*>())
                return *text;
    }
    // A number, an array, or an object with a non-string kind or without a string label ends up
    // here.
    return std::unexpected(wrong_type(call.command, key, *target, "a label or {kind, label}"));
}

std::expected<GdkRGBA, std::string> read_background_colour(const Invocation& call, std::string_view key)
{
    const auto colour = find_arg(call, key);
    if (!colour)
        return std::unexpected(colour.error());
    // Opaque white is the answer for an absent or null colour.
    GdkRGBA rgba{1.0, 1.0, 1.0, 1.0};
    if (*colour && !(*colour)->is_null()) {
        const auto* parts = (*colour)->get_ptr<const nlohmann::json::array_t*>();
        // Alpha stays 255 when only three parts are given.
        double channels[4] = {255, 255, 255, 255};
        const bool valid = parts && (parts->size() == 3 || parts->size() == 4);
        for (std::size_t i = 0; valid && i < parts->size(); ++i) {
            const auto channel = as_number((*parts)[i]);
            // The negated range test also rejects NaN.
            if (!channel || !(*channel >= 0 && *channel <= 255))
                return std::unexpected(wrong_type(call.command, key, (*parts)[i], "a colour part from 0 to 255"));
            channels[i] = *channel;
        }
        // This check comes after the loop because the loop does not run at all when the shape is
        // wrong.
        if (!valid)
            return std::unexpected(wrong_type(call.command, key, **colour, "[red, green, blue, alpha?]"));
        // Example: [255, 128, 0] gives {1.0, about 0.502, 0.0, 1.0}.
        rgba = {channels[0] / 255, channels[1] / 255, channels[2] / 255, channels[3] / 255};
    }
    return rgba;
}

std::string read_channel_id(const Invocation& call)
{
    // The header is searched first, so it wins over an `id` in the payload.
    for (const auto& [name, value] : call.headers)
        if (g_ascii_strcasecmp(name.c_str(), "Quorlinth-Channel-Id") == 0)
            return value;
    const auto* json = std::get_if<nlohmann::json>(&call.payload);
    if (json && json->is_object())
        if (const auto id = json->find("id"); id != json->end()) {
            if (const auto* text = id->get_ptr<const std::string*>())
                return *text;
            // A numeric id is returned as its JSON text, so 42 becomes "42".
            if (id->is_number())
                return id->dump();
        }
    return {};
}

std::expected<std::optional<LogicalPair>, std::string> read_size(const Invocation& call, std::string_view key,
                                                                 int scale)
{
    return read_pair(call, key, scale, "width", "height");
}

std::expected<std::optional<LogicalPair>, std::string> read_position(const Invocation& call, std::string_view key,
                                                                     int scale)
{
    return read_pair(call, key, scale, "x", "y");
}

}  // namespace platform::groups
