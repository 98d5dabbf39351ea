#pragma once
// A page call as the bridge hands it on: to a command group, or to the program's dispatcher.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "access/access_grant.h"

namespace platform {

// The argument payload: a JSON value (an object keyed by argument name) or raw bytes.
using Payload = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

// What a call resolves with, or the text it rejects with.
using Answer = std::expected<nlohmann::json, std::string>;

// Answers one page call, once. May be used from any thread: the bridge that made it
// carries the answer back to the main thread itself.
class Responder {
public:
    using Deliver = std::function<void(Answer)>;

    Responder() = default;
    explicit Responder(Deliver deliver) : deliver_(std::move(deliver)) {}
    Responder(Responder&& other) noexcept : deliver_(std::exchange(other.deliver_, nullptr)) {}
    Responder& operator=(Responder&& other) noexcept
    {
        deliver_ = std::exchange(other.deliver_, nullptr);
        return *this;
    }
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    // Consumes the responder: a second answer is impossible.
    void respond(Answer answer)
    {
        if (auto deliver = std::exchange(deliver_, nullptr))
            deliver(std::move(answer));
    }

private:
    Deliver deliver_;
};

struct Invocation {
    std::string command;  // exact name, compared byte for byte
    Payload payload;
    std::string window_label;
    std::string webview_label;
    std::map<std::string, std::string> headers;  // request headers (request carrier only)
    Responder responder;
    std::vector<access_control::AccessGrant> grants;  // what admitted the call; own commands carry none
};

}  // namespace platform
