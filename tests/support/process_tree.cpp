#include "support/process_tree.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

namespace test_support {
namespace {

namespace fs = std::filesystem;

std::optional<ProcessEntry> read_process(const fs::path& folder)
{
    std::ifstream file(folder / "stat");
    const std::string stat(std::istreambuf_iterator<char>(file), {});
    // "pid (name) state parent ...": the name may hold blanks and parentheses of its own.
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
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
    for (const auto& entry : fs::directory_iterator("/proc", unreadable)) {
        const auto name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (auto process = read_process(entry.path()))
            children.emplace(process->parent, *process);
    }
    return children;
}

}  // namespace

std::vector<ProcessEntry> processes_below(pid_t root, const std::function<bool(const ProcessEntry&)>& leave_out)
{
    const auto children = processes_by_parent();
    std::vector<ProcessEntry> found;
    std::vector<pid_t> parents{root};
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

}  // namespace test_support
