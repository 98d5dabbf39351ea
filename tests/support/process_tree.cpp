/*
 * Lists processes from /proc. Each numeric entry's stat file gives the pid, name, state and
 * parent, and these are grouped by parent. processes_below walks that grouping down from a root,
 * using one snapshot taken per call.
 */
#include "support/process_tree.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace test_support {
namespace {

namespace fs = std::filesystem;

std::optional<ProcessEntry> read_process(pid_t pid)
{
    const std::string stat = process_file(pid, "stat");
    // "pid (name) state parent ...": the name may hold blanks and parentheses of its own.
    const auto open = stat.find('(');
    // Searching for the last ')' keeps a name such as "a) b" whole.
    const auto close = stat.rfind(')');
    // close + 4 must lie within the text so the state and the parent can be read; e.g. in "12 (sh)
    // S 1" the ')' is at 6, the state at 8 and the parent at 10.
    if (open == std::string::npos || close == std::string::npos || close < open || close + 4 > stat.size())
        return std::nullopt;
    ProcessEntry process;
    process.pid = static_cast<pid_t>(std::strtol(stat.c_str(), nullptr, 10));
    process.name = stat.substr(open + 1, close - open - 1);
    process.state = stat[close + 2];
    process.parent = static_cast<pid_t>(std::strtol(stat.c_str() + close + 4, nullptr, 10));
    return process;
}

// Every process on the machine, by its parent.
std::multimap<pid_t, ProcessEntry> processes_by_parent()
{
    std::multimap<pid_t, ProcessEntry> children;
    std::error_code unreadable;
    // Failing to open /proc is reported through the error code instead of throwing, and an empty
    // map is returned.
    for (const auto& entry : fs::directory_iterator("/proc", unreadable)) {
        const auto name = entry.path().filename().string();
        // Only entries named wholly by digits are processes; others such as "self" are skipped.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (auto process = read_process(static_cast<pid_t>(std::strtol(name.c_str(), nullptr, 10))))
            children.emplace(process->parent, *process);
    }
    return children;
}

}  // namespace

std::string process_file(pid_t pid, const char* name)
{
    // Read by hand: a stream's iterator throws when the process ends between open and read.
    const std::string path = "/proc/" + std::to_string(pid) + "/" + name;
    std::string text;
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A process that has already ended gives an empty text, which read_process then rejects.
    if (file < 0)
        return text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(file, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(file);
    return text;
}

std::vector<ProcessEntry> processes_below(pid_t root, const std::function<bool(const ProcessEntry&)>& leave_out)
{
    const auto children = processes_by_parent();
    std::vector<ProcessEntry> found;
    std::vector<pid_t> parents{root};
    // Depth-first with an explicit stack. A process that is left out also hides everything below
    // it, because its pid is never pushed.
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        const auto [first, last] = children.equal_range(parent);
        for (auto it = first; it != last; ++it) {
            const ProcessEntry& child = it->second;
            if (leave_out && leave_out(child))
                continue;
            found.push_back(child);
            parents.push_back(child.pid);
        }
    }
    return found;
}

std::vector<pid_t> web_processes_below(pid_t root)
{
    std::vector<pid_t> found;
    for (const auto& process : processes_below(root))
        if (process.name == "WebKitWebProces" && process.state != 'Z')  // the kernel keeps 15 characters
            found.push_back(process.pid);
    return found;
}

}  // namespace test_support
