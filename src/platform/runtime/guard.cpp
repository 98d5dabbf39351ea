#include "platform/runtime/guard.h"

#include <cstdio>

#include "util/text.h"

namespace platform {

std::string report_escape(std::string_view where, std::exception_ptr escaped) noexcept
{
    const char* what = "unknown error";
    try {
        std::rethrow_exception(escaped);
    } catch (const std::exception& error) {
        what = error.what();
    } catch (...) {
    }
    try {
        std::string text = util::utf8_lossy(what);
        std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(where.size()), where.data(), text.c_str());
        return text;
    } catch (...) {
        // Out of memory while reporting: the line still goes out, the text is a fixed one.
        std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(where.size()), where.data(), what);
        return {};
    }
}

}  // namespace platform
