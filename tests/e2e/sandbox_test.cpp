// The web process in the engine's sandbox, looked at from outside: namespaces of its own, and
// of this program's files only the web-process module's folder, read-only. Pages cannot show
// this themselves: what a page loads, file: addresses included, the network process fetches.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/web/sandbox_probe.h"
#include "support/page_site.h"
#include "support/process_tree.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;
using nlohmann::json;

const fs::path kModuleFolder = QUORLINTH_BINARY_DIR "/web-process";

fs::path proc_of(pid_t pid)
{
    return fs::path("/proc") / std::to_string(pid);
}

std::string namespace_of(pid_t pid, const char* kind)
{
    std::error_code gone;
    return fs::read_symlink(proc_of(pid) / "ns" / kind, gone).string();
}

// A path as the process sees it, through its own root.
fs::path seen_by(pid_t pid, const fs::path& path)
{
    return proc_of(pid) / "root" / path.relative_path();
}

// The options of the mount the process sees at `point` (the last one mounted there), or "".
std::string mount_options(pid_t pid, const fs::path& point)
{
    std::ifstream table(proc_of(pid) / "mountinfo");
    std::string line, options;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, mounted_at, mount_options;
        fields >> id >> parent >> device >> root >> mounted_at >> mount_options;
        if (mounted_at == point.string())
            options = mount_options;
    }
    return options;
}

class Sandbox : public PageSite {};

TEST_F(Sandbox, TheWebProcessSeesNeitherHomeNorDownloadsButTheModuleFolderReadOnly)
{
    if (const auto obstacle = platform::sandbox_obstacle())
        GTEST_SKIP() << "the sandbox cannot start on this machine: " << *obstacle;
    std::ofstream(folders.home() / "private.txt") << "not for pages";
    std::ofstream(folders.downloads() / "paper.pdf") << "%PDF-1.4\n";
    ASSERT_TRUE(open("/", "<!DOCTYPE html><title>site</title><p>site</p>"));
    // The page works in there, and the bridge with it.
    EXPECT_EQ(run(settle("__HOST__.core.invoke('plugin:app|version')")), json({{"ok", "1.1.10"}}));

    const auto processes = web_processes_below(getpid());
    ASSERT_FALSE(processes.empty());
    for (const pid_t web : processes) {
        for (const char* kind : {"mnt", "pid", "net"})
            EXPECT_NE(namespace_of(web, kind), namespace_of(getpid(), kind)) << kind;
        std::error_code unreadable;
        EXPECT_TRUE(fs::is_directory(seen_by(web, "/usr/lib"), unreadable)) << "not its root, the test reads";
        EXPECT_FALSE(fs::exists(seen_by(web, folders.home() / "private.txt"), unreadable));
        EXPECT_FALSE(fs::exists(seen_by(web, folders.downloads()), unreadable));
        EXPECT_TRUE(fs::exists(seen_by(web, kModuleFolder / "libquorlinth_web_process.so"), unreadable));
        EXPECT_TRUE(mount_options(web, kModuleFolder).starts_with("ro")) << mount_options(web, kModuleFolder);
    }
}

}  // namespace
