#pragma once
// The one guard around work that runs where nothing could catch what escapes it: a turn of
// the main loop, a task on a worker, a transfer's hand-over on an engine thread, a callback
// of the engine. What escapes is written as one line on stderr and handed back as text, so
// that a call still waiting can be answered with it; it never ends the program.

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// One line "<where>: <text>" on stderr; returns the text (valid UTF-8).
std::string report_escape(std::string_view where, std::exception_ptr escaped) noexcept;

// Runs `work`; nothing when it returned, else the text of what escaped it.
template<typename Work>
std::optional<std::string> run_guarded(std::string_view where, Work&& work) noexcept
{
    try {
        static_cast<Work&&>(work)();
        return std::nullopt;
    } catch (...) {
        return report_escape(where, std::current_exception());
    }
}

}  // namespace platform
