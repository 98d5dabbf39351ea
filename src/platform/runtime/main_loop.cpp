/*
 * Puts the work on the heap for GLib's default main context, which carries only a pointer and
 * frees it through the destroy-notify.
 */
#include "platform/runtime/main_loop.h"

#include <memory>

#include <glib.h>

#include "platform/runtime/guard.h"

namespace platform {

void run_on_main(std::function<void()> work)
{
    using Work = std::function<void()>;
    auto closure = std::make_unique<Work>(std::move(work));
    // GLib owns the closure from here until its destroy-notify runs.
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) noexcept -> gboolean {
            // The guard keeps exceptions out of GLib's C code; removing the source means one run.
            run_guarded("main loop", *static_cast<Work*>(data));
            return G_SOURCE_REMOVE;
        },
        closure.release(), [](gpointer data) { std::unique_ptr<Work>{static_cast<Work*>(data)}; });
}

}  // namespace platform
