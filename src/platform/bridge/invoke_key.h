#pragma once
// The invoke key: made once per process, and checked on every page call.

#include <expected>
#include <string>
#include <string_view>

namespace platform {

// The per-process secret that marks calls from documents the bridge prepared.
// 16 random bytes written as 20 characters of Z85. Never logged, never shown.
std::expected<std::string, std::string> make_invoke_key();

// Whether `given` is the process's invoke key `own`, in a time that depends on the length
// of `own` alone, so that no page can learn the key a byte at a time from how long a
// refusal takes.
bool invoke_key_matches(std::string_view own, std::string_view given) noexcept;

// A call whose invoke key is wrong is dropped unanswered on either carrier: no answer, no
// status, no text, and this one line on stderr (which never shows either key).
inline constexpr char kWrongKeyLine[] = "bridge: dropped a page call whose invoke key is wrong";

}  // namespace platform
