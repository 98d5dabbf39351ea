/*
 * Checks for spare descriptors by opening /dev/null up to `count` times, then closing every one it
 * got. There is room only when all `count` opens succeeded.
 */
#include "platform/web/descriptor_room.h"

#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

bool has_descriptor_room(int count)
{
    std::vector<int> taken;
    taken.reserve(static_cast<std::size_t>(count));
    while (static_cast<int>(taken.size()) < count) {
        const int descriptor = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            break;
        taken.push_back(descriptor);
    }
    // With `count` 0 the loop never runs, and the answer is true.
    const bool room = static_cast<int>(taken.size()) == count;
    for (const int descriptor : taken)
        close(descriptor);
    return room;
}

}  // namespace platform
