#pragma once
// Reading a page call off either carrier of the bridge, before admission.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bridge/invoke_key.h"
#include "platform/runtime/invocation.h"

namespace platform {

inline constexpr std::string_view kInvokeKeyHeader = "Quorlinth-Invoke-Key";
inline constexpr std::string_view kCallbackHeader = "Quorlinth-Callback";
inline constexpr std::string_view kErrorHeader = "Quorlinth-Error";
inline constexpr std::string_view kDocumentHeader = "Quorlinth-Document";

// One page call, as either carrier delivers it.
struct PageCall {
    std::string command;
    std::string invoke_key;
    std::string caller_address;
    std::uint64_t callback = 0;
    std::uint64_t error = 0;
    // The calling document's own id, which its bridge script made; "" when the call has none.
    std::string document;
    Payload payload;
    std::map<std::string, std::string> headers;
};

struct IntakeFailure {
    unsigned status;
    std::string text;
    // A call that gets no answer at all, not even a status (a wrong invoke key); `text` is
    // then the line for stderr, kWrongKeyLine.
    bool unanswered = false;
};

// Header look-up by name, ignoring letter case as HTTP does.
using HeaderLookup = std::function<std::optional<std::string>(std::string_view name)>;

struct BridgeRequest {
    std::string_view method;
    std::string_view path;  // "/<percent-encoded command>"
    HeaderLookup header;
    // The process's own invoke key: a call that carries any other is dropped unanswered
    // before anything else of it is read.
    std::string_view invoke_key;
    // Read only for a call that passed every check: the body only when its content type says
    // what it holds, since the engine cannot hand over every kind of body.
    std::function<std::map<std::string, std::string>()> all_headers;
    std::function<std::string()> body;
    bool web_view_alive = true;
};

// The request carrier: method, then the web view, then the headers in the order invoke key
// (present, then equal to the process's own), Origin, callback id, error id, then the body
// by its content type. OPTIONS is answered as a preflight before this is called.
std::expected<PageCall, IntakeFailure> read_bridge_request(const BridgeRequest& request);

// The caller address an origin stands for (a request's Origin header, or the origin the
// engine gave the document that posted a message): scheme, host and port, path "/". The
// error text is the request carrier's answer; a message's caller just gets no address.
std::expected<std::string, std::string> caller_address_of(std::string_view origin);

// The message carrier: one JSON text. The caller address comes from the web view.
std::expected<PageCall, std::string> read_bridge_message(std::string_view text, std::string caller_address);

}  // namespace platform
