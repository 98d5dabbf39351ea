#include "platform/downloads/network_process.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <fcntl.h>
#include <glib-unix.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {
namespace {

// The kernel keeps 15 characters of a process's name: "WebKitNetworkProcess" is cut short.
constexpr std::string_view kNetworkProcessName = "(WebKitNetworkPr)";

// The start of /proc/<pid>/stat, or "" when it cannot be read. Read with plain calls: a
// stream reports a process that ends mid-read by throwing, and this runs in engine callbacks.
std::string read_stat(const std::filesystem::path& process)
{
    const int fd = ::open((process / "stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[512];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

}  // namespace

pid_t current_network_process()
{
    pid_t newest = 0;
    std::error_code unreadable;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", unreadable)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = read_stat(entry.path());
        const auto close = stat.rfind(')');
        if (close == std::string::npos || close + 4 > stat.size() ||
            stat.find(kNetworkProcessName) == std::string::npos)
            continue;
        // "pid (name) state ppid …": ours, and not already ended.
        const bool ours = std::strtol(stat.c_str() + close + 4, nullptr, 10) == ::getpid();
        const pid_t pid = static_cast<pid_t>(std::strtol(stat.c_str(), nullptr, 10));
        if (ours && stat[close + 2] != 'Z' && pid > newest)
            newest = pid;
    }
    return newest;
}

bool when_process_ends(pid_t pid, std::function<void()> ended)
{
    // A descriptor of the process itself: it cannot stand for another one that later gets
    // the same number.
    // (This glibc's <sys/pidfd.h> declares pidfd_open without C linkage: the call goes direct.)
    const int fd = pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1;
    if (fd < 0)
        return false;
    struct Watch {
        int fd;
        std::function<void()> ended;
        ~Watch() { ::close(fd); }
    };
    g_unix_fd_add_full(
        G_PRIORITY_DEFAULT, fd, G_IO_IN,
        [](int, GIOCondition, gpointer data) noexcept -> gboolean {
            static_cast<Watch*>(data)->ended();
            return G_SOURCE_REMOVE;
        },
        std::make_unique<Watch>(fd, std::move(ended)).release(),
        [](gpointer data) { std::unique_ptr<Watch>{static_cast<Watch*>(data)}; });
    return true;
}

}  // namespace platform
