#pragma once
// A site in a process of its own, for timing a browser from the outside: it serves one page,
// and reports through a pipe the moment each of the page's beacons arrives.

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "harness/monotonic_clock.h"

namespace bench {

struct Beacon {
    std::string path;
    Nanoseconds arrived = 0;
};

class BeaconSite {
public:
    // Serves `page` at "/" on port 80 of `host`, and answers each of `beacons` (paths) by
    // reporting its arrival. Forks: call it before this process starts any thread.
    static std::expected<BeaconSite, std::string> start(std::string host, std::string page,
                                                        std::vector<std::string> beacons);

    BeaconSite(BeaconSite&& other) noexcept;
    BeaconSite& operator=(BeaconSite&&) = delete;
    BeaconSite(const BeaconSite&) = delete;
    BeaconSite& operator=(const BeaconSite&) = delete;
    ~BeaconSite();

    pid_t pid() const { return pid_; }

    // The next beacon to arrive before `deadline`.
    std::optional<Beacon> next(Nanoseconds deadline);
    // Drops whatever came in late from a run already ended.
    void forget_pending();

private:
    BeaconSite(pid_t pid, int read_fd) : pid_(pid), read_fd_(read_fd) {}
    std::optional<std::string> next_line(Nanoseconds deadline);

    pid_t pid_ = -1;
    int read_fd_ = -1;
    std::string pending_;
};

}  // namespace bench
