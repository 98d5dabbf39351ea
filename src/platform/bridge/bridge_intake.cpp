/*
 * Turns raw input from either carrier into a PageCall. read_bridge_request checks the method and
 * the web view, then reads headers in a fixed order and stops at the first one that is missing,
 * holds bytes outside visible ASCII, or is not numeric. Each such stop gives a status and text,
 * except a wrong invoke key, which ends the read with an unanswered failure. The body is read only
 * after every header passes. read_bridge_message parses one JSON object, requires four fields, and
 * takes an optional document id, payload, byte list and headers.
 */
#include "platform/bridge/bridge_intake.h"

#include <charconv>

#include "access/url_parts.h"
#include "platform/bridge/page_json.h"
#include "util/format.h"
#include "util/text.h"

namespace platform {
namespace {

// Only tab and bytes 0x20 to 0x7E pass, so control bytes and any byte from 0x7F up, UTF-8
// included, fail. An empty value passes.
bool is_visible_text(std::string_view value)
{
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (!(byte == '\t' || (byte >= 0x20 && byte < 0x7F)))
            return false;
    }
    return true;
}

std::expected<std::string, IntakeFailure> required_header(const BridgeRequest& request, std::string_view name)
{
    auto value = request.header(name);
    if (!value)
        return std::unexpected(IntakeFailure{400, util::format("missing {} header", name)});
    if (!is_visible_text(*value))
        return std::unexpected(IntakeFailure{400, util::format("{} header value must be a string", name)});
    return *value;
}

std::expected<std::uint64_t, IntakeFailure> numeric_header(const BridgeRequest& request, std::string_view name)
{
    auto text = required_header(request, name);
    if (!text)
        return std::unexpected(text.error());
    std::uint64_t value = 0;
    // from_chars takes plain decimal digits only. "42" gives 42, while "+42", " 42", "42x" and
    // anything above 2^64−1 fail.
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (text->empty() || error != std::errc{} || end != text->data() + text->size())
        return std::unexpected(IntakeFailure{400, util::format("{} header value must be a numeric string", name)});
    return value;
}

}  // namespace

std::expected<std::string, std::string> caller_address_of(std::string_view origin)
{
    // Read by the parser that admission reads the address with, so the two always name the
    // same origin: a reader that decoded escapes in the host ("a%2Fb") would write out
    // another host than the Origin names.
    const auto parts = access_control::url::parse_url(origin);
    if (!parts || parts->hostname.empty())
        return std::unexpected(std::string("Origin header is not a valid URL"));
    // Only the scheme, the host and an optional port are kept, so any path in the origin is
    // dropped and the result always ends in one "/".
    return parts->protocol + "://" + parts->hostname + (parts->port.empty() ? "" : ":" + parts->port) + "/";
}

std::expected<PageCall, IntakeFailure> read_bridge_request(const BridgeRequest& request)
{
    // The method is checked first, so a GET gets 405 even when it carries the right key.
    if (request.method != "POST")
        return std::unexpected(IntakeFailure{405, "only POST and OPTIONS are allowed"});
    if (!request.web_view_alive)
        return std::unexpected(IntakeFailure{500, "failed to acquire webview reference"});

    PageCall call;
    auto key = required_header(request, kInvokeKeyHeader);
    if (!key)
        return std::unexpected(key.error());
    // A wrong key: dropped unanswered, before anything else of the call is read. The carrier
    // writes the one line to stderr and finishes the request without status or text.
    if (!invoke_key_matches(request.invoke_key, *key))
        return std::unexpected(IntakeFailure{0, std::string(kWrongKeyLine), /*unanswered=*/true});
    // Reached only once the key has matched, so no later check ever sees a wrong key.
    call.invoke_key = std::move(*key);

    auto origin = required_header(request, "Origin");
    if (!origin)
        return std::unexpected(origin.error());
    auto address = caller_address_of(*origin);
    if (!address)
        return std::unexpected(IntakeFailure{400, address.error()});
    call.caller_address = std::move(*address);

    auto callback = numeric_header(request, kCallbackHeader);
    if (!callback)
        return std::unexpected(callback.error());
    auto error = numeric_header(request, kErrorHeader);
    if (!error)
        return std::unexpected(error.error());
    call.callback = *callback;
    call.error = *error;

    // One leading slash is removed and percent escapes are decoded; for example, "/my%20cmd" gives
    // the command "my cmd".
    std::string_view path = request.path;
    if (path.starts_with('/'))
        path.remove_prefix(1);
    call.command = util::percent_decode_lossy(path);
    // A document id that is not visible text is ignored, not refused. The call goes on with no
    // document and so skips the ledger.
    if (auto document = request.header(kDocumentHeader); document && is_visible_text(*document))
        call.document = std::move(*document);

    const std::string content_type = request.header("Content-Type").value_or("");
    // Parameters after ';' are dropped, so "application/json; charset=utf-8" counts as JSON. The
    // comparison is case-sensitive, so "Application/JSON" falls to the 400 below.
    const std::string_view media_type = std::string_view(content_type).substr(0, content_type.find(';'));
    if (media_type == "application/json") {
        // With no body reader the body counts as empty, and whether that parses is left to
        // parse_page_json.
        auto json = parse_page_json(request.body ? request.body() : std::string());
        if (!json)
            return std::unexpected(IntakeFailure{400, json.error()});
        call.payload = std::move(*json);
    } else if (media_type == "application/octet-stream") {
        const std::string body = request.body ? request.body() : std::string();
        call.payload = std::vector<std::uint8_t>(body.begin(), body.end());
    } else {
        return std::unexpected(IntakeFailure{400, util::format("content type {} is not implemented", content_type)});
    }
    // Read last, only for a call that has passed every check.
    if (request.all_headers)
        call.headers = request.all_headers();
    return call;
}

std::expected<PageCall, std::string> read_bridge_message(std::string_view text, std::string caller_address)
{
    auto json = parse_page_json(text);
    if (!json)
        return std::unexpected(json.error());
    if (!json->is_object())
        return std::unexpected(std::string("invalid type: expected a message object"));
    // Returns a pointer into the parsed object, or null when the name is absent. No member is
    // added or removed later, so the pointers stay valid.
    const auto field = [&](const char* name) -> nlohmann::json* {
        const auto found = json->find(name);
        return found == json->end() ? nullptr : &*found;
    };
    const auto* cmd = field("cmd");
    const auto* callback = field("callback");
    const auto* error = field("error");
    const auto* key = field("invokeKey");
    if (!cmd || !cmd->is_string())
        return std::unexpected(std::string("missing field `cmd`"));
    // is_number_unsigned refuses negative and fractional numbers, so a callback of -1 or 1.5 is
    // reported as missing.
    if (!callback || !callback->is_number_unsigned())
        return std::unexpected(std::string("missing field `callback`"));
    if (!error || !error->is_number_unsigned())
        return std::unexpected(std::string("missing field `error`"));
    if (!key || !key->is_string())
        return std::unexpected(std::string("missing field `invokeKey`"));

    PageCall call;
    call.command = *cmd->get_ptr<const std::string*>();
    call.invoke_key = *key->get_ptr<const std::string*>();
    call.caller_address = std::move(caller_address);
    call.callback = *callback->get_ptr<const nlohmann::json::number_unsigned_t*>();
    call.error = *error->get_ptr<const nlohmann::json::number_unsigned_t*>();
    // A document that is not a string is ignored.
    if (const auto* document = field("document"))
        if (const auto* text = document->get_ptr<const std::string*>())
            call.document = *text;
    // Not const, because a JSON payload is moved out below.
    auto* payload = field("payload");
    const auto* raw = field("rawBytes");
    // Only a literal true selects bytes. The payload must then be an array of integers from 0 to
    // 255: [0, 255] gives two bytes, while [256] or ["a"] is refused. A missing payload, or one
    // that is not an array, gives no bytes.
    if (raw && raw->is_boolean() && *raw->get_ptr<const bool*>()) {
        std::vector<std::uint8_t> bytes;
        if (const auto* items = payload ? payload->get_ptr<const nlohmann::json::array_t*>() : nullptr) {
            bytes.reserve(items->size());
            for (const auto& item : *items) {
                const auto* byte = item.get_ptr<const nlohmann::json::number_unsigned_t*>();
                if (!byte || *byte > 255)
                    return std::unexpected(std::string("invalid value: expected bytes from 0 to 255 in `payload`"));
                bytes.push_back(static_cast<std::uint8_t>(*byte));
            }
        }
        call.payload = std::move(bytes);
    } else {
        // Moved, not copied: the page's value is never walked here.
        call.payload = payload ? std::move(*payload) : nlohmann::json::object();
    }
    // Headers not given as strings are skipped, and `options` or `headers` of any other type is
    // ignored.
    if (const auto* options = field("options"); options && options->is_object()) {
        if (const auto headers = options->find("headers"); headers != options->end() && headers->is_object())
            for (const auto& [name, value] : headers->items())
                if (const auto* text = value.get_ptr<const std::string*>())
                    call.headers[name] = *text;
    }
    return call;
}

}  // namespace platform
