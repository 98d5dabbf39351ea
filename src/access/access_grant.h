#pragma once
// One grant of one command: from which callers, and from which windows and web views.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "access/caller_origin.h"
#include "access/label_pattern.h"
#include "access/remote_origin_pattern.h"

namespace access_control {

// The origin side of a grant: the application's own pages, or remote pages whose address
// a pattern matches.
class CallerContext {
public:
    static CallerContext local() { return CallerContext(nullptr); }
    static CallerContext remote(std::shared_ptr<const RemoteOriginPattern> pattern)
    {
        return CallerContext(std::move(pattern));
    }

    bool is_local() const { return !pattern_; }
    // Null for a local context.
    const RemoteOriginPattern* remote_pattern() const { return pattern_.get(); }

    // Local matches local; a remote context matches a remote caller whose address its
    // pattern matches; the two kinds never match each other.
    bool matches(const CallerOrigin& origin) const
    {
        if (origin.is_local() || !pattern_)
            return origin.is_local() && !pattern_;
        const url::UrlParts* parts = origin.parts();
        return parts && pattern_->matches(*parts);
    }

private:
    explicit CallerContext(std::shared_ptr<const RemoteOriginPattern> pattern) : pattern_(std::move(pattern)) {}

    std::shared_ptr<const RemoteOriginPattern> pattern_;
};

// Compiled label patterns are immutable, so every grant of a capability shares one list;
// copying a grant into a call then costs no allocation.
using LabelPatterns = std::shared_ptr<const std::vector<LabelPattern>>;

struct AccessGrant {
    CallerContext context;
    LabelPatterns window_patterns;
    LabelPatterns webview_patterns;
    std::optional<std::uint64_t> scope_id;

    // Web-view patterns are tried first, then window patterns; one match is enough.
    bool admits_labels(std::string_view window_label, std::string_view webview_label) const
    {
        if (webview_patterns)
            for (const LabelPattern& pattern : *webview_patterns)
                if (pattern.matches(webview_label))
                    return true;
        if (window_patterns)
            for (const LabelPattern& pattern : *window_patterns)
                if (pattern.matches(window_label))
                    return true;
        return false;
    }
};

}  // namespace access_control
