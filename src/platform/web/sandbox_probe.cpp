#include "platform/web/sandbox_probe.h"

#include <cerrno>
#include <cstring>

#include <gio/gio.h>
#include <unistd.h>

#include "platform/gobject_ptr.h"

namespace platform {
namespace {

// The engine starts both from these fixed places, whatever PATH says.
constexpr const char* kBubblewrap = "/usr/bin/bwrap";
constexpr const char* kDbusProxy = "/usr/bin/xdg-dbus-proxy";
constexpr int kBusCallTimeoutMs = 5000;

std::optional<std::string> missing_program(const char* path, const char* package)
{
    if (::access(path, X_OK) == 0)
        return std::nullopt;
    std::string reason = "there is no ";
    reason += path;
    reason += " (package ";
    reason += package;
    reason += ")";
    return reason;
}

// The engine puts the D-Bus proxy's sockets in a folder of its own inside the runtime folder
// (XDG_RUNTIME_DIR, else GLib's stand-in for it), and makes it when it is missing.
std::optional<std::string> unusable_runtime_folder()
{
    const char* runtime = g_get_user_runtime_dir();
    GCharPtr own(g_build_filename(runtime, "webkitgtk", nullptr));
    if (g_mkdir_with_parents(own.get(), 0700) == 0 && ::access(own.get(), W_OK | X_OK) == 0)
        return std::nullopt;
    std::string reason = "the runtime folder ";
    reason += runtime;
    reason += " cannot be used: ";
    reason += std::strerror(errno);
    return reason;
}

std::optional<std::string> missing_bus_folder(const char* which, std::string_view address)
{
    const auto folder = bus_socket_folder(address);
    if (!folder || g_file_test(folder->c_str(), G_FILE_TEST_EXISTS))
        return std::nullopt;
    std::string reason = "the folder of the ";
    reason += which;
    reason += " bus, ";
    reason += *folder;
    reason += ", does not exist";
    return reason;
}

// Where the engine will look for the accessibility bus: the variable, else the session bus's
// answer. The session bus is found as GIO finds it, which on X11 may be one the display
// advertises, started for an earlier session whose runtime folder has since gone.
std::optional<std::string> accessibility_bus_address()
{
    if (const char* named = g_getenv("AT_SPI_BUS_ADDRESS"); named && *named)
        return named;
    GError* raw = nullptr;
    GCharPtr session(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    GErrorPtr no_session(raw);
    if (!session)
        return std::nullopt;
    // A connection of our own: the shared one would end the program when the bus goes away.
    auto connection = GObjectPtr<GDBusConnection>::adopt(g_dbus_connection_new_for_address_sync(
        session.get(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &raw));
    GErrorPtr unreachable(raw);
    if (!connection)
        return std::nullopt;
    GVariant* reply = g_dbus_connection_call_sync(connection.get(), "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                                  "GetAddress", nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE,
                                                  kBusCallTimeoutMs, nullptr, &raw);
    GErrorPtr unanswered(raw);
    g_dbus_connection_close_sync(connection.get(), nullptr, nullptr);
    if (!reply)
        return std::nullopt;
    const char* address = nullptr;
    g_variant_get(reply, "(&s)", &address);
    std::string found = address;
    g_variant_unref(reply);
    return found;
}

// bwrap run as the engine runs it for a web process: the same namespaces, with the proxy as
// the program inside, so a missing permission or a refusing kernel shows here first.
std::optional<std::string> namespaces_refused()
{
    const char* argv[] = {kBubblewrap,
                          "--ro-bind",
                          "/",
                          "/",
                          "--dev",
                          "/dev",
                          "--proc",
                          "/proc",
                          "--unshare-pid",
                          "--unshare-net",
                          "--unshare-uts",
                          "--unshare-ipc",
                          "--",
                          kDbusProxy,
                          "--version",
                          nullptr};
    char* raw_errors = nullptr;
    int status = 0;
    GError* raw = nullptr;
    const bool ran = g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr,
                                  nullptr, nullptr, &raw_errors, &status, &raw);
    GCharPtr errors(raw_errors);
    GErrorPtr error(raw);
    if (ran && g_spawn_check_wait_status(status, nullptr))
        return std::nullopt;
    std::string said = error ? error->message : errors ? errors.get() : "";
    said = said.substr(0, said.find('\n'));
    std::string reason = kBubblewrap;
    reason += " cannot make namespaces here";
    if (!said.empty()) {
        reason += ": ";
        reason += said;
    }
    return reason;
}

}  // namespace

std::optional<std::string> bus_socket_folder(std::string_view address)
{
    constexpr std::string_view kPath = "unix:path=";
    const auto at = address.find(kPath);
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::string path(address.substr(at + kPath.size()));
    GCharPtr folder(g_path_get_dirname(path.c_str()));
    return std::string(folder.get());
}

std::optional<std::string> sandbox_obstacle()
{
    if (const char* off = g_getenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"); off && std::strcmp(off, "0") != 0)
        return "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS is set";
    if (auto missing = missing_program(kBubblewrap, "bubblewrap"))
        return missing;
    if (auto missing = missing_program(kDbusProxy, "xdg-dbus-proxy"))
        return missing;
    if (auto unusable = unusable_runtime_folder())
        return unusable;
    if (const char* session = g_getenv("DBUS_SESSION_BUS_ADDRESS"))
        if (auto missing = missing_bus_folder("session", session))
            return missing;
    if (const auto accessibility = accessibility_bus_address())
        if (auto missing = missing_bus_folder("accessibility", *accessibility))
            return missing;
    return namespaces_refused();
}

}  // namespace platform
