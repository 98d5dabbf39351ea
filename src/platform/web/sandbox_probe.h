#pragma once
// Whether the engine's sandbox for its web processes can start on this machine. The engine
// starts each web process through bwrap, with xdg-dbus-proxy beside it, and where either of
// them fails to start it aborts the whole program ("Failed to fully launch dbus-proxy") or
// leaves the window without a page. So the program asks first, before the first web view,
// and runs without the sandbox, saying why, where it cannot start.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The folder the engine bind-mounts into the D-Bus proxy's sandbox for a bus address, or
// nothing when it mounts none. The engine takes what follows the first "unix:path=" as it
// stands (no unescaping, no split at ';' or ',') and mounts its parent folder; bwrap refuses
// to start when that folder does not exist.
std::optional<std::string> bus_socket_folder(std::string_view address);

// Why the sandbox cannot start here ("/usr/bin/bwrap cannot make namespaces here: …"), or
// nothing when it can. Runs bwrap once and may ask the session bus where the accessibility
// bus is, as the engine itself would.
std::optional<std::string> sandbox_obstacle();

}  // namespace platform
