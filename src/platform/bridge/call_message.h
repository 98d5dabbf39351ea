#pragma once
// The message carrier's message as the bridge's side in the web process posts it.

#include <expected>
#include <optional>
#include <string>

#include <glib.h>

#include "platform/bridge/bridge_intake.h"

namespace platform {

// `parameters` should be `(ss)`: the origin the engine gave the posting document, then the
// call's JSON text. Nothing for parameters of any other shape (dropped unanswered); else the
// call, or the text to write to that document's console. A document without a readable
// origin (data:, sandboxed) gets no caller address, which no pattern admits.
std::optional<std::expected<PageCall, std::string>> read_call_message(GVariant* parameters);

}  // namespace platform
