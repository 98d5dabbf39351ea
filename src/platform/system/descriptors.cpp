#include "platform/system/descriptors.h"

#include <algorithm>
#include <climits>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

namespace platform {
namespace {

// Where /proc is missing: each number below the limit asked in turn, up to a bound that
// keeps this cheap under a huge limit.
std::size_t probed_open_count(std::size_t limit)
{
    std::size_t open = 0;
    const int last = static_cast<int>(std::min<std::size_t>(limit, 65536));
    for (int fd = 0; fd < last; ++fd)
        if (::fcntl(fd, F_GETFD) != -1)
            ++open;
    return open;
}

}  // namespace

std::size_t descriptor_limit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return INT_MAX;
    return static_cast<std::size_t>(std::min<rlim_t>(limit.rlim_cur, INT_MAX));
}

std::size_t open_descriptor_count()
{
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir("/proc/self/fd"), &::closedir);
    if (!folder)
        return probed_open_count(descriptor_limit());
    std::size_t open = 0;
    while (const dirent* entry = ::readdir(folder.get()))
        if (entry->d_name[0] != '.')
            ++open;
    // Less the listing's own descriptor, gone again at the return.
    return open > 0 ? open - 1 : 0;
}

}  // namespace platform
