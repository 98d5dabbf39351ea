#include "support/leftover_processes.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/process_tree.h"

namespace test_support {
namespace {

using namespace std::chrono_literals;

bool web_engine_helper(const ProcessEntry& process)
{
    return process.name.starts_with("WebKit");
}

// Every process below this one that is still running, leaving out the web engine's helpers
// and whatever they start; an ended one waiting to be collected is not running.
std::vector<ProcessEntry> running_below_us()
{
    return processes_below(getpid(), [](const ProcessEntry& process) {
        return process.state == 'Z' || process.state == 'X' || web_engine_helper(process);
    });
}

std::string command_line(pid_t pid)
{
    std::string text = process_file(pid, "cmdline");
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
