#pragma once
// Environment variables changed for one test and put back as they were afterwards.
// Change them only while no other thread of the test reads the environment.

#include <optional>
#include <string>
#include <vector>

namespace test_support {

class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void set(const std::string& name, const std::string& value);
    void unset(const std::string& name);
    // Every proxy variable libcurl reads, so that loopback never goes through the machine's proxy.
    void unset_proxies();

private:
    void remember(const std::string& name);
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace test_support
