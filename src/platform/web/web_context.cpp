#include "platform/web/web_context.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "platform/web/sandbox_probe.h"

namespace platform {

namespace {

// The bridge's module for the web process: beside a program that runs from the build tree
// (the program, its tests, its benchmarks), else where installing puts it.
std::string web_process_folder()
{
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    const auto within_build = program.lexically_relative(QUORLINTH_BUILD_TREE);
    if (!error && !within_build.empty() && *within_build.begin() != "..")
        return QUORLINTH_WEB_PROCESS_DIR;
    return (program.parent_path() / QUORLINTH_WEB_PROCESS_FROM_BIN).lexically_normal().string();
}

// Asked once per process, before its first web view: the answer holds for every context the
// process makes, and the line that tells why the sandbox is off is said once.
bool sandbox_can_start()
{
    static const bool can_start = [] {
        const auto obstacle = sandbox_obstacle();
        if (!obstacle)
            return true;
        std::fprintf(stderr, "the web process runs without the sandbox: %s\n", obstacle->c_str());
        // A context made while this is set starts its web processes sandboxed, whatever it is
        // told, and would then abort. Removing it only moves the variables after it down.
        g_unsetenv("WEBKIT_FORCE_SANDBOX");
        return false;
    }();
    return can_start;
}

// The web process sees of the machine what the engine mounts for every web process (the
// system's libraries and data, fonts, the display's and the D-Bus proxy's sockets, the cache
// folder) and, of ours, the module folder, read-only. Nothing more of the home folder, and not
// Downloads: the web process hands downloads to this process, which writes them.
void confine_web_process(WebKitWebContext* context, const std::string& module_folder)
{
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    // A path given here must exist, or the engine refuses it.
    if (g_file_test(module_folder.c_str(), G_FILE_TEST_IS_DIR))
        webkit_web_context_add_path_to_sandbox(context, module_folder.c_str(), TRUE);
}

}  // namespace

std::string web_data_folder(std::string_view identifier)
{
    GCharPtr path(g_build_filename(g_get_user_data_dir(), std::string(identifier).c_str(), nullptr));
    return path.get();
}

std::string web_cache_folder(std::string_view identifier)
{
    GCharPtr path(g_build_filename(g_get_user_cache_dir(), std::string(identifier).c_str(), nullptr));
    return path.get();
}

GObjectPtr<WebKitWebContext> make_web_context(std::string_view identifier,
                                              std::initializer_list<std::string_view> own_schemes)
{
    // Before the engine's first context: it reads the environment's say on the sandbox then.
    const bool sandboxed = sandbox_can_start();
    const std::string data = web_data_folder(identifier);
    const std::string cache = web_cache_folder(identifier);
    auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));

    // Base folders alone do not keep cookies across runs; the cookie store must be told.
    GCharPtr cookies(g_build_filename(data.c_str(), "cookies.sqlite", nullptr));
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager.get()),
                                                 cookies.get(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

    auto context = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
    const std::string module_folder = web_process_folder();
    // Before anything else of the context: the engine refuses both once a web process exists.
    if (sandboxed)
        confine_web_process(context.get(), module_folder);
    webkit_web_context_set_web_extensions_directory(context.get(), module_folder.c_str());
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
    for (const auto scheme : own_schemes) {
        const std::string name(scheme);
        webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
    }
    return context;
}

}  // namespace platform
