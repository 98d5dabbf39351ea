/*
 * Works on POSIX-style paths as plain strings. normalize is the core step: join and resolve build
 * a string and then pass it through normalize. extname builds on basename.
 */
#include "platform/groups/path_text.h"

#include <vector>

namespace platform::groups::path_text {
namespace {

std::string_view without_trailing_slashes(std::string_view path)
{
    // The loop stops at one character, so a path of only slashes keeps a single "/" as the root.
    while (path.size() > 1 && path.ends_with('/'))
        path.remove_suffix(1);
    return path;
}

}  // namespace

bool is_absolute(std::string_view path)
{
    return path.starts_with('/');
}

std::string normalize(std::string_view path)
{
    if (path.empty())
        return ".";
    const bool absolute = is_absolute(path);
    const bool trailing = path.ends_with('/');
    std::vector<std::string_view> kept;
    std::size_t at = 0;
    // The `<=` lets the text after the last slash be processed. find returns npos there, which is
    // clamped to the size, and `at` then passes the size, ending the loop.
    while (at <= path.size()) {
        const auto end = std::min(path.find('/', at), path.size());
        const auto part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".")
            continue;
        // ".." removes the previous real part. In a relative path with nothing to remove it is
        // kept: "../a/.." gives "..". In an absolute path it stops at the root: "/.." gives "/".
        if (part == "..") {
            if (!kept.empty() && kept.back() != "..")
                kept.pop_back();
            else if (!absolute)
                kept.push_back(part);
            continue;
        }
        kept.push_back(part);
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i)
            out += '/';
        out += kept[i];
    }
    if (out.empty())
        return absolute ? "/" : (trailing ? "./" : ".");
    if (trailing && out != "/")
        out += '/';
    return out;
}

std::string join(std::span<const std::string> parts)
{
    std::string joined;
    for (const auto& part : parts) {
        if (part.empty())
            continue;
        if (!joined.empty())
            joined += '/';
        joined += part;
    }
    return normalize(joined);
}

std::string resolve(std::span<const std::string> parts, std::string_view current_folder)
{
    std::string path;
    // Parts are walked from the last to the first, and the walk stops once an absolute part has
    // been prepended. Example: ["/a", "b", "/c", "d"] gives "/c/d"; empty parts are skipped.
    for (auto part = parts.rbegin(); part != parts.rend() && !is_absolute(path); ++part)
        if (!part->empty())
            path = path.empty() ? *part : *part + "/" + path;
    if (!is_absolute(path))
        path = std::string(current_folder) + (path.empty() ? "" : "/" + path);
    // Trailing slashes are stripped after normalizing, so "/a/" resolves to "/a".
    return std::string(without_trailing_slashes(normalize(path)));
}

std::string dirname(std::string_view path)
{
    if (path.empty())
        return ".";
    path = without_trailing_slashes(path);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    auto parent = path.substr(0, slash);
    // Repeated slashes before the last part are dropped too, so "a//b" gives "a".
    while (parent.size() > 1 && parent.ends_with('/'))
        parent.remove_suffix(1);
    return parent.empty() ? "/" : std::string(parent);
}

std::string basename(std::string_view path, std::string_view suffix)
{
    path = without_trailing_slashes(path);
    if (path == "/")
        return "";
    const auto slash = path.rfind('/');
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Example: ("a.txt", ".txt") gives "a", while ".txt" with the same suffix stays ".txt".
    if (!suffix.empty() && last != suffix && last.ends_with(suffix))
        last.remove_suffix(suffix.size());
    return std::string(last);
}

std::string extname(std::string_view path)
{
    const std::string last = basename(path);
    const auto dot = last.rfind('.');
    // Examples: ".bashrc" gives "", "a.b.c" gives ".c", "a." gives ".", and ".." gives "".
    if (dot == std::string::npos || dot == 0 || last == "..")
        return "";
    return last.substr(dot);
}

}  // namespace platform::groups::path_text
