#include "support/leftover_processes.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Process {
    pid_t pid = 0;
    pid_t parent = 0;
    char state = '?';
    std::string name;
};

std::optional<Process> read_process(const fs::path& folder)
{
    std::ifstream file(folder / "stat");
    const std::string stat(std::istreambuf_iterator<char>(file), {});
    // "pid (name) state parent ...": the name may hold blanks and parentheses of its own.
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open || close + 4 > stat.size())
        return std::nullopt;
    Process process;
    process.pid = static_cast<pid_t>(std::strtol(stat.c_str(), nullptr, 10));
    process.name = stat.substr(open + 1, close - open - 1);
    process.state = stat[close + 2];
    process.parent = static_cast<pid_t>(std::strtol(stat.c_str() + close + 4, nullptr, 10));
    return process;
}

bool web_engine_helper(const Process& process)
{
    return process.name.starts_with("WebKit");
}

// Every process below this one that is still running, leaving out the web engine's helpers
// and whatever they start; an ended one waiting to be collected is not running.
std::vector<Process> running_below_us()
{
    std::multimap<pid_t, Process> children;
    std::error_code unreadable;
    for (const auto& entry : fs::directory_iterator("/proc", unreadable)) {
        const auto name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (auto process = read_process(entry.path()))
            children.emplace(process->parent, *process);
    }
    std::vector<Process> found;
    std::vector<pid_t> parents{getpid()};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        const auto [first, last] = children.equal_range(parent);
        for (auto it = first; it != last; ++it) {
            const Process& child = it->second;
            if (child.state == 'Z' || child.state == 'X' || web_engine_helper(child))
                continue;
            found.push_back(child);
            parents.push_back(child.pid);
        }
    }
    return found;
}

std::string command_line(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(file), {});
    for (char& c : text)
        if (c == '\0')
            c = ' ';
    return text;
}

}  // namespace

LeftoverProcessCheck::LeftoverProcessCheck()
{
    // Orphans of what the test starts come to the test process instead of the system's first
    // process, so they can be found and collected here.
    static const bool adopting = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    (void)adopting;
}

LeftoverProcessCheck::~LeftoverProcessCheck()
{
    const auto deadline = std::chrono::steady_clock::now() + kGrace;
    auto left = running_below_us();
    while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
        left = running_below_us();
    }
    for (const auto& process : left) {
        ADD_FAILURE() << "still running after the test: process " << process.pid << " (" << process.name
                      << "): " << command_line(process.pid);
        ::kill(process.pid, SIGKILL);
    }
    // The ones that came to us are ours to collect; the others go to their own parents.
    for (const auto& process : left) {
        for (int tries = 0; tries < 50; ++tries) {
            const pid_t reaped = ::waitpid(process.pid, nullptr, WNOHANG);
            if (reaped != 0)
                break;
            std::this_thread::sleep_for(20ms);
        }
    }
}

}  // namespace test_support
