/*
 * Reads this process's memory figures from /proc/self/status and resets its resident peak.
 */
#include "support/process_status.h"

#include <fstream>

namespace test_support {

long status_kib(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field + ":"))
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

void reset_resident_peak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace test_support
