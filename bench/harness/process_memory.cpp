/*
 * Lists a root process and every living process below it, reads each one's program name from
 * cmdline and its Rss and Pss from smaps_rollup, and turns KiB into MiB. The list is sorted by
 * name. total adds up whichever field a member pointer picks, and described joins every entry into
 * one line.
 */
#include "harness/process_memory.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "support/process_tree.h"

namespace bench {
namespace {

std::string program_name(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string first;
    // Arguments in cmdline are NUL-separated, so this reads the first one, the path the process
    // was started as; an unreadable file gives an empty name.
    std::getline(file, first, '\0');
    return std::filesystem::path(first).filename().string();
}

// A field of /proc/PID/smaps_rollup ("Rss", "Pss"), in KiB; 0 when it cannot be read.
long rollup_kib(pid_t pid, std::string_view field)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/smaps_rollup");
    // The colon check right after the name keeps "Pss" from matching "Pss_Anon:"; stol skips the
    // blanks and stops before " kB".
    for (std::string line; std::getline(file, line);)
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return std::stol(line.substr(field.size() + 1));
    return 0;
}

}  // namespace

std::vector<ProcessMemory> tree_memory(pid_t root)
{
    std::vector<pid_t> tree{root};
    // Processes in state Z (ended but not yet reaped) are left out of the tree.
    const auto ended = [](const test_support::ProcessEntry& process) { return process.state == 'Z'; };
    for (const auto& process : test_support::processes_below(root, ended))
        tree.push_back(process.pid);
    std::vector<ProcessMemory> memory;
    for (const pid_t pid : tree)
        memory.push_back({program_name(pid), static_cast<double>(rollup_kib(pid, "Rss")) / 1024,
                          static_cast<double>(rollup_kib(pid, "Pss")) / 1024});
    std::ranges::sort(memory, {}, &ProcessMemory::program);
    return memory;
}

double total(const std::vector<ProcessMemory>& tree, double ProcessMemory::*field)
{
    double sum = 0;
    for (const auto& process : tree)
        sum += process.*field;
    return sum;
}

std::string described(const std::vector<ProcessMemory>& tree)
{
    std::string text;
    for (const auto& process : tree) {
        char figures[64];
        std::snprintf(figures, sizeof figures, " %.1f/%.1f", process.rss_mib, process.pss_mib);
        // " + " goes only between entries, never before the first.
        if (!text.empty())
            text += " + ";
        text += process.program;
        text += figures;
    }
    return text;
}

}  // namespace bench
