// The folder the engine mounts for a bus address, read as the engine reads it: a folder that
// does not exist makes bwrap refuse to start the D-Bus proxy, and the engine then aborts.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/web/sandbox_probe.h"

namespace {

TEST(SandboxProbe, BusAddressesGiveTheFolderTheEngineMounts)
{
    struct Case {
        std::string address;
        std::optional<std::string> folder;
    };
    const std::vector<Case> cases = {
        {"unix:path=/run/user/1000/bus", "/run/user/1000"},
        {"unix:path=/tmp/dbus-IttppbgcHX,guid=f5aba0a242faa8dc", "/tmp"},
        // Taken as it stands: a list is not split, an escape is not undone. Both name a
        // folder that does not exist, so the probe sends such a machine to the fallback,
        // where the engine would have aborted.
        {"unix:path=/run/user/1000/bus;unix:path=/tmp/other/bus", "/run/user/1000/bus;unix:path=/tmp/other"},
        {"unix:path=/tmp/no%64ir/bus", "/tmp/no%64ir"},
        // Nothing of the file system is mounted for these.
        {"unix:abstract=/tmp/dbus-x,guid=1", std::nullopt},
        {"tcp:host=127.0.0.1,port=4711", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [address, folder] : cases)
        EXPECT_EQ(platform::bus_socket_folder(address), folder) << address;
}

}  // namespace
