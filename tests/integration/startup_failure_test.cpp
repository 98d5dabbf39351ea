// Start-up failures that happen before any window: the context thread that cannot be made.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <sys/resource.h>

#include "app/startup.h"

namespace {

unsigned long long mapped_bytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmSize:"))
            return std::stoull(line.substr(7)) * 1024;
    return 0;
}

TEST(StartupFailureDeathTest, AContextThreadThatCannotBeMadeEndsWith101)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address space limit this needs is not compatible with AddressSanitizer";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto start_with_little_address_space = [] {
        // Too little address space left for the context thread's 8 MiB stack.
        rlimit limit{};
        limit.rlim_cur = mapped_bytes() + 2 * 1024 * 1024;
        limit.rlim_max = RLIM_INFINITY;
        setrlimit(RLIMIT_AS, &limit);
        std::exit(app::run_program());
    };
    EXPECT_EXIT(start_with_little_address_space(), testing::ExitedWithCode(101),
                "^unable to create thread with 8MiB stack: .+ \\(os error [0-9]+\\) \\[thread 'main'\\]");
}

}  // namespace
