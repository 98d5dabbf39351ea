/*
 * Creates the Downloads and served folders, then points HOME and XDG_CONFIG_HOME under the root
 * and drops proxy settings.
 */
#include "harness/bench_home.h"

namespace bench {

BenchHome::BenchHome()
{
    std::filesystem::create_directories(downloads());
    std::filesystem::create_directories(served());
    env_.set("HOME", root_.string());
    env_.set("XDG_CONFIG_HOME", (root_.path() / "config").string());
    env_.unset_proxies();
}

}  // namespace bench
