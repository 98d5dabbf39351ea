/*
 * Builds the built-in command groups as placeholders that carry a name and handle no command.
 */
#include "platform/builtin_groups.h"

#include <string>

namespace platform {
namespace {

// Until a group's commands are carried out here, it knows none of them.
class EmptyGroup final : public CommandGroup {
public:
    explicit EmptyGroup(std::string name) : name_(std::move(name)) {}
    std::string_view name() const override { return name_; }
    // Refuses every invocation, whatever the application or its arguments.
    bool handle(Application&, Invocation&) override { return false; }

private:
    std::string name_;
};

}  // namespace

std::vector<std::unique_ptr<CommandGroup>> make_builtin_groups()
{
    std::vector<std::unique_ptr<CommandGroup>> groups;
    // Nine named groups in this order, each an empty placeholder.
    for (const char* name : {"menu", "image", "app", "__HOST_CHANNEL__", "path", "event", "webview", "resources", "window"})
        groups.push_back(std::make_unique<EmptyGroup>(name));
    return groups;
}

std::unique_ptr<CommandGroup> make_shell_group()
{
    // The shell group is built apart from the others and is likewise empty.
    return std::make_unique<EmptyGroup>("shell");
}

}  // namespace platform
