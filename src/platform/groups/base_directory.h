#pragma once
// The folders a page may name by kind ("AppData", "Download", …), placed by the XDG rules;
// the application's own ones are named by its identifier.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform::groups {

// Numbered as pages number them (1 to 23).
enum class BaseDirectory {
    Audio = 1,
    Cache,
    Config,
    Data,
    LocalData,
    Document,
    Download,
    Picture,
    Public,
    Video,
    Resource,
    Temp,
    AppConfig,
    AppData,
    AppLocalData,
    AppCache,
    AppLog,
    Desktop,
    Executable,
    Font,
    Home,
    Runtime,
    Template,
};

// A number or a name ("AppData"); nothing for anything else.
std::optional<BaseDirectory> base_directory_from(const nlohmann::json& value);
std::string_view base_directory_name(BaseDirectory directory);

// Where the folders come from; the real one reads the process environment, GLib's user
// folders, the downloads setting and the executable's place.
struct FolderSources {
    std::function<std::optional<std::string>(std::string_view variable)> environment;
    // "MUSIC", "DOCUMENTS", "PICTURES", "PUBLICSHARE", "VIDEOS", "DESKTOP", "TEMPLATES"
    std::function<std::optional<std::string>(std::string_view kind)> user_folder;
    std::function<std::optional<std::string>()> downloads;
    std::function<std::optional<std::string>()> executable_folder;
    std::function<std::string()> temp;
};

FolderSources system_folder_sources();

// The folder's path, or the text a page sees when this system has no such folder.
std::expected<std::string, std::string> base_directory_path(BaseDirectory directory, std::string_view identifier,
                                                            const FolderSources& sources);

}  // namespace platform::groups
