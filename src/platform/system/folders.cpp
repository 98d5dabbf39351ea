#include "platform/system/folders.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace platform {
namespace {

std::optional<std::string> environment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

// The rest of a double-quoted value up to its closing quote, read as the shell reads it: a
// backslash before one of $ ` " \ stands for that character, before anything else it is
// itself. Nothing when the quote is never closed.
std::optional<std::string> unquote_rest(std::string_view text)
{
    std::string value;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"')
            return value;
        if (c == '\\' && i + 1 < text.size() && std::string_view("$`\"\\").contains(text[i + 1]))
            ++i;
        value += text[i];
    }
    return std::nullopt;
}

// One line "XDG_DOWNLOAD_DIR="…"", blanks allowed around the name and the equals sign.
std::optional<std::string> parse_line(std::string_view line, std::string_view home)
{
    auto skip_blanks = [&] {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
    };
    skip_blanks();
    constexpr std::string_view key = "XDG_DOWNLOAD_DIR";
    if (!line.starts_with(key))
        return std::nullopt;
    line.remove_prefix(key.size());
    skip_blanks();
    if (!line.starts_with('='))
        return std::nullopt;
    line.remove_prefix(1);
    skip_blanks();
    if (!line.starts_with('"'))
        return std::nullopt;
    line.remove_prefix(1);

    // "$HOME" counts only unescaped, at the start, as a whole word.
    std::string path;
    if (line.starts_with("$HOME")) {
        if (home.empty())
            return std::nullopt;
        line.remove_prefix(5);
        if (!line.starts_with('/') && !line.starts_with('"'))
            return std::nullopt;
        path = std::string(home);
    } else if (!line.starts_with('/')) {
        return std::nullopt;
    }
    auto rest = unquote_rest(line);
    if (!rest)
        return std::nullopt;
    path += *rest;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

}  // namespace

std::optional<std::string> download_dir_from_user_dirs(std::string_view text, std::string_view home)
{
    std::optional<std::string> found;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (auto path = parse_line(line, home))
            found = std::move(path);
    }
    return found;
}

std::optional<std::string> downloads_folder()
{
    const auto home = environment("HOME");
    std::optional<std::string> config_home = environment("XDG_CONFIG_HOME");
    if (!config_home && home)
        config_home = *home + "/.config";
    if (config_home) {
        std::ifstream file(*config_home + "/user-dirs.dirs", std::ios::binary);
        if (file) {
            const std::string text{std::istreambuf_iterator<char>(file), {}};
            if (auto path = download_dir_from_user_dirs(text, home.value_or("")))
                return path;
        }
    }
    if (home)
        return *home + "/Downloads";
    return std::nullopt;
}

}  // namespace platform
