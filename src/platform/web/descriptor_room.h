#pragma once
// Whether the process can still open file descriptors. The engine cannot start a web process
// without a few, and the library that launches it aborts the whole program when it fails for
// that reason: a window is refused before that.

namespace platform {

// What a new window with its web process takes, with room to spare.
inline constexpr int kDescriptorsForAWindow = 64;

// True when `count` more descriptors can be opened right now.
bool has_descriptor_room(int count);

}  // namespace platform
