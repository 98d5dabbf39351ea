#pragma once
// The page a window shows in place of a document that could not be loaded: what kind of
// failure it was, in one plain sentence, with the address and the engine's reason.

#include <optional>
#include <string>
#include <string_view>

#include <glib.h>

namespace platform {

// The error page's document address. Nothing registers the scheme, so the page's origin is
// opaque: the access table admits no call from it, whatever script runs there.
inline constexpr const char* kLoadFailurePageAddress = "load-failure://page/";

enum class LoadFailureKind { offline, name_not_resolved, refused, timed_out, insecure, other };

// The kind of a failed load, or nothing for a load that was only called off (stopped, turned
// into a download, handed elsewhere), which the user should not see as a failure.
// `network_available` is what the system's network monitor says.
std::optional<LoadFailureKind> classify_load_failure(const GError& error, bool network_available);

// The page's title and its one sentence.
struct LoadFailureText {
    std::string_view title;
    std::string_view sentence;
};
LoadFailureText load_failure_text(LoadFailureKind kind);

// The whole page, with the address and the reason as text, never as markup. Its button
// replaces the page with the address, in the page's own place in the history.
std::string render_load_failure_page(LoadFailureKind kind, std::string_view address, std::string_view reason);

}  // namespace platform
