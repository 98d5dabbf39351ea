/*
 * Resolves the folder kinds a page names into paths on this system. base_directory_from turns a
 * page's number or name into a BaseDirectory, using kNames, where index plus one is the enum
 * value. base_directory_path then asks find, which reads everything through a FolderSources so the
 * lookups can be replaced, and turns an unknown or empty result into the text a page sees.
 * system_folder_sources supplies the real sources: the process environment, GLib's special user
 * folders, the downloads folder, the executable's folder and GLib's temp folder.
 */
#include "platform/groups/base_directory.h"

#include <array>
#include <cstdlib>
#include <filesystem>

#include <glib.h>

#include "platform/system/folders.h"
#include "util/format.h"

namespace platform::groups {
namespace {

// The order must follow the enum, because entry i names BaseDirectory value i+1; for example
// kNames[13] is "AppData", which is 14.
constexpr std::array<std::string_view, 23> kNames{
    "Audio",  "Cache",   "Config",     "Data", "LocalData", "Document", "Download",     "Picture",
    "Public", "Video",   "Resource",   "Temp", "AppConfig", "AppData",  "AppLocalData", "AppCache",
    "AppLog", "Desktop", "Executable", "Font", "Home",      "Runtime",  "Template",
};

// An XDG variable counts only when it holds an absolute path.
std::optional<std::string> xdg_home(const FolderSources& sources, std::string_view variable, std::string_view fallback)
{
    // A relative value is ignored and the HOME fallback is used instead; for example, with
    // XDG_DATA_HOME unset and HOME "/home/u", the result is "/home/u/.local/share".
    if (auto value = sources.environment(variable); value && value->starts_with('/'))
        return value;
    auto home = sources.environment("HOME");
    // Without a usable HOME there is no fallback, so the folder counts as unknown.
    if (!home || home->empty())
        return std::nullopt;
    return *home + "/" + std::string(fallback);
}

std::optional<std::string> under(std::optional<std::string> folder, std::string_view name)
{
    // An empty optional passes through untouched, so a chain such as under(under(...)) stays empty
    // if any step is.
    return folder.transform([&](std::string path) { return path + "/" + std::string(name); });
}

std::optional<std::string> find(BaseDirectory directory, std::string_view identifier, const FolderSources& sources)
{
    // These are lambdas so that only the case taken reads the environment.
    const auto data = [&] { return xdg_home(sources, "XDG_DATA_HOME", ".local/share"); };
    const auto config = [&] { return xdg_home(sources, "XDG_CONFIG_HOME", ".config"); };
    const auto cache = [&] { return xdg_home(sources, "XDG_CACHE_HOME", ".cache"); };
    switch (directory) {
    case BaseDirectory::Audio: return sources.user_folder("MUSIC");
    case BaseDirectory::Cache: return cache();
    case BaseDirectory::Config: return config();
    case BaseDirectory::Data:
    // Data and LocalData resolve to the same folder, as do AppData and AppLocalData below.
    case BaseDirectory::LocalData: return data();
    case BaseDirectory::Document: return sources.user_folder("DOCUMENTS");
    case BaseDirectory::Download: return sources.downloads();
    case BaseDirectory::Picture: return sources.user_folder("PICTURES");
    case BaseDirectory::Public: return sources.user_folder("PUBLICSHARE");
    case BaseDirectory::Video: return sources.user_folder("VIDEOS");
    case BaseDirectory::Resource: return sources.executable_folder();
    case BaseDirectory::Temp: return sources.temp();
    case BaseDirectory::AppConfig: return under(config(), identifier);
    case BaseDirectory::AppData:
    case BaseDirectory::AppLocalData: return under(data(), identifier);
    case BaseDirectory::AppCache: return under(cache(), identifier);
    // For example, data "/home/u/.local/share" and identifier "app" give
    // "/home/u/.local/share/app/logs".
    case BaseDirectory::AppLog: return under(under(data(), identifier), "logs");
    case BaseDirectory::Desktop: return sources.user_folder("DESKTOP");
    case BaseDirectory::Executable: return xdg_home(sources, "XDG_BIN_HOME", ".local/bin");
    case BaseDirectory::Font: return under(data(), "fonts");
    case BaseDirectory::Home: return sources.environment("HOME");
    case BaseDirectory::Runtime:
        // Runtime has no fallback under HOME, so without an absolute XDG_RUNTIME_DIR it is
        // unknown.
        if (auto runtime = sources.environment("XDG_RUNTIME_DIR"); runtime && runtime->starts_with('/'))
            return runtime;
        return std::nullopt;
    case BaseDirectory::Template: return sources.user_folder("TEMPLATES");
    }
    // Reached only for a value outside the enum's named cases.
    return std::nullopt;
}

std::optional<std::string> glib_user_folder(std::string_view kind)
{
    // Maps the kind names that FolderSources uses to GLib's user-directory ids; a kind not listed
    // gives nothing.
    static constexpr std::pair<std::string_view, GUserDirectory> kKinds[] = {
        {"DESKTOP", G_USER_DIRECTORY_DESKTOP},
        {"DOCUMENTS", G_USER_DIRECTORY_DOCUMENTS},
        {"MUSIC", G_USER_DIRECTORY_MUSIC},
        {"PICTURES", G_USER_DIRECTORY_PICTURES},
        {"PUBLICSHARE", G_USER_DIRECTORY_PUBLIC_SHARE},
        {"TEMPLATES", G_USER_DIRECTORY_TEMPLATES},
        {"VIDEOS", G_USER_DIRECTORY_VIDEOS},
    };
    for (const auto& [name, directory] : kKinds)
        if (name == kind) {
            // GLib answers null when the user's folder settings have no entry for this kind.
            const char* path = g_get_user_special_dir(directory);
            return path ? std::optional<std::string>(path) : std::nullopt;
        }
    return std::nullopt;
}

}  // namespace

std::optional<BaseDirectory> base_directory_from(const nlohmann::json& value)
{
    // Accepts either JSON integer type; the bound is cast to the number's own type so the
    // comparison does not mix signed and unsigned. For example, 0 and 24 fail, and 7 is Download.
    const auto in_range = [](auto number) -> std::optional<BaseDirectory> {
        if (number >= 1 && number <= static_cast<decltype(number)>(kNames.size()))
            return static_cast<BaseDirectory>(number);
        return std::nullopt;
    };
    // nlohmann stores non-negative integers as unsigned and negative ones as signed, so both are
    // tried; a float such as 7.0 matches neither and falls through.
    if (const auto* number = value.get_ptr<const nlohmann::json::number_unsigned_t*>())
        return in_range(*number);
    if (const auto* number = value.get_ptr<const nlohmann::json::number_integer_t*>())
        return in_range(*number);
    // The name match is exact and case-sensitive, so "appdata" finds nothing.
    if (const auto* name = value.get_ptr<const std::string*>())
        for (std::size_t i = 0; i < kNames.size(); ++i)
            if (kNames[i] == *name)
                return static_cast<BaseDirectory>(i + 1);
    return std::nullopt;
}

std::string_view base_directory_name(BaseDirectory directory)
{
    // Subtracting one undoes the enum's numbering from 1.
    return kNames[static_cast<std::size_t>(directory) - 1];
}

FolderSources system_folder_sources()
{
    return {
        .environment = [](std::string_view variable) -> std::optional<std::string> {
            // getenv needs a null-terminated name, hence the copy of the view; a set but empty
            // value counts as unset.
            const char* value = std::getenv(std::string(variable).c_str());
            return value && *value ? std::optional<std::string>(value) : std::nullopt;
        },
        .user_folder = glib_user_folder,
        .downloads = [] { return downloads_folder(); },
        .executable_folder = []() -> std::optional<std::string> {
            std::error_code failed;
            const auto executable = std::filesystem::read_symlink("/proc/self/exe", failed);
            // On success this is the folder holding the resolved executable.
            return failed ? std::nullopt : std::optional<std::string>(executable.parent_path().string());
        },
        .temp = [] { return std::string(g_get_tmp_dir()); },
    };
}

std::expected<std::string, std::string> base_directory_path(BaseDirectory directory, std::string_view identifier,
                                                            const FolderSources& sources)
{
    // An empty path is treated like a missing one, so a page never receives "".
    if (auto path = find(directory, identifier, sources); path && !path->empty())
        return std::move(*path);
    // For example, Runtime without XDG_RUNTIME_DIR gives "the Runtime folder is not known on this
    // system".
    return std::unexpected(util::format("the {} folder is not known on this system", base_directory_name(directory)));
}

}  // namespace platform::groups
