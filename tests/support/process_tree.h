#pragma once
// The processes below a given one, read from /proc: what a test started and what those
// started in turn.

#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace test_support {

struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    char state = '?';  // 'Z': ended, waiting to be collected
    std::string name;  // as the kernel keeps it: at most 15 characters
};

// Every process below `root`: its children, theirs, and so on. One for which `leave_out`
// says true is passed over together with everything below it.
std::vector<ProcessEntry> processes_below(pid_t root, const std::function<bool(const ProcessEntry&)>& leave_out = {});

// A file of /proc/<pid> ("stat", "cmdline"), or what was read of it before the process ended.
std::string process_file(pid_t pid, const char* name);

// The web engine's page processes below `root` that are still running, whether the engine
// started them itself or, in its sandbox, through bwrap.
std::vector<pid_t> web_processes_below(pid_t root);

}  // namespace test_support
