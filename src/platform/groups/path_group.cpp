// The path group: the user's and the application's folders, and path arithmetic.

#include <filesystem>

#include "platform/groups/base_directory.h"
#include "platform/groups/command_table.h"
#include "platform/runtime/command_args.h"
#include "platform/groups/groups.h"
#include "platform/groups/path_text.h"

namespace platform::groups {
namespace {

// Answers the folder of a named base directory, optionally with the "path" argument appended. The
// base comes from base_directory_path, given the application's identifier.
Answer resolve_directory(GroupHost& application, const Invocation& call)
{
    const auto value = required_arg(call, "directory");
    if (!value)
        return std::unexpected(value.error());
    const auto directory = base_directory_from(**value);
    // A value that is not a known base directory name is reported as invalid arguments, not as a
    // type error.
    if (!directory)
        return std::unexpected(invalid_args(call.command, "directory", "unknown base directory"));
    auto sub = optional_text_arg(call, "path");
    if (!sub)
        return std::unexpected(sub.error());
    auto base = base_directory_path(*directory, application.context().config.identifier, system_folder_sources());
    if (!base)
        return std::unexpected(base.error());
    // A missing or empty sub-path returns the base as it is, without normalizing it.
    if (!*sub || (*sub)->empty())
        return *base;
    const std::string parts[] = {*base, **sub};
    // join normalizes the result, so a sub-path can climb out of the base. Example: base "/a/b"
    // with "../c" gives "/a/c". An absolute sub-path is appended rather than replacing the base:
    // "/c" gives "/a/b/c".
    return path_text::join(parts);
}

// A command of one path text answered by `operation`.
template<typename Operation>
CommandTable::Command on_path(Operation operation)
{
    // An argument error is returned before `operation` runs, so operation only ever sees a read
    // text.
    return [operation](GroupHost&, const Invocation& call) -> Answer {
        auto path = text_arg(call, "path");
        if (!path)
            return std::unexpected(path.error());
        return operation(*path);
    };
}

}  // namespace

std::unique_ptr<CommandGroup> make_path_group()
{
    std::map<std::string, CommandTable::Command, std::less<>> commands{
        {"resolve_directory", resolve_directory},
        {"resolve",
         [](GroupHost&, const Invocation& call) -> Answer {
             std::error_code failed;
             const auto current = std::filesystem::current_path(failed);
             auto paths = text_list_arg(call, "paths");
             if (!paths)
                 return std::unexpected(paths.error());
             // When the current folder cannot be read, relative paths resolve against "/".
             return path_text::resolve(*paths, failed ? "/" : current.string());
         }},
        {"join",
         [](GroupHost&, const Invocation& call) -> Answer {
             auto paths = text_list_arg(call, "paths");
             if (!paths)
                 return std::unexpected(paths.error());
             return path_text::join(*paths);
         }},
        {"normalize", on_path([](const std::string& path) { return nlohmann::json(path_text::normalize(path)); })},
        {"dirname", on_path([](const std::string& path) { return nlohmann::json(path_text::dirname(path)); })},
        {"extname", on_path([](const std::string& path) { return nlohmann::json(path_text::extname(path)); })},
        {"is_absolute", on_path([](const std::string& path) { return nlohmann::json(path_text::is_absolute(path)); })},
        {"basename",
         [](GroupHost&, const Invocation& call) -> Answer {
             auto path = text_arg(call, "path");
             auto ext = optional_text_arg(call, "ext");
             // Both arguments are read first, and the first failure is reported. An absent `ext`
             // becomes "", which means no suffix is removed.
             if (auto error = first_error(path, ext))
                 return std::unexpected(*error);
             return path_text::basename(*path, ext->value_or(""));
         }},
    };
    return std::make_unique<CommandTable>("path", std::move(commands));
}

}  // namespace platform::groups
