#pragma once
// The memory of a program's whole process tree, process by process.

#include <string>
#include <vector>

#include <sys/types.h>

namespace bench {

struct ProcessMemory {
    std::string program;  // the file name it was started as: "WebKitWebProcess", "bwrap", …
    double rss_mib = 0;
    double pss_mib = 0;
};

// The program and everything below it, which for WebKitGTK is its network process and its
// web processes (with whatever the engine starts them through, such as a sandbox). Sorted by
// name, so runs line up.
std::vector<ProcessMemory> tree_memory(pid_t root);

double total(const std::vector<ProcessMemory>& tree, double ProcessMemory::*field);

// "quorlinth 95.1/40.2 + WebKitWebProcess 210.3/120.5 + …": RSS/PSS in MiB, a process each.
std::string described(const std::vector<ProcessMemory>& tree);

}  // namespace bench
